#!/bin/sh
# The Updater for real on the display it is given: window-run.sh <Updater> <FTP server script>
#
# Makes a program folder in $HOME (the real-window check gives each run a fresh one) with the Updater, its
# libraries and pictures and its settings, starts a loopback FTPS server that holds nothing newer than the
# installation, and then becomes the Updater's WORKER (the HELPER shows no window of its own).
set -eu
updater=$1
server=$2
built=$(dirname "$updater")
program=$HOME/program
remote=$HOME/remote
mkdir -p "$program/resources" "$remote" "$HOME/certs"
cp "$updater" "$built"/libkvui.so "$built"/libkvsys.so "$built"/libkvmsg.so "$program/"
cp "$built"/resources/icon-128.svg "$program/resources/"
printf 'old' > "$remote/kavrel-20231201-001.zip"
/usr/bin/python3 "$server" --root "$remote" --certs "$HOME/certs" --password window-test \
  --log "$HOME/commands.log" --port-file "$HOME/port" &
for _ in $(seq 200); do [ -s "$HOME/port" ] && break; sleep 0.05; done
port=$(cat "$HOME/port")
printf '[Kavrel]\nPath=%s\nBuilt Date=20240101\n' "$program" > "$program/Kavrel.ini"
umask 077
printf '[Server]\nUrl=ftp://127.0.0.1:%s/\nUser=kavrel\nPassword=window-test\nCAFile=%s\n' "$port" \
  "$HOME/certs/ca.pem" > "$program/UpdateServer.ini"
cd "$program"
# The server ends with this process (it asked to be told when its parent goes).
exec "$program/Updater" -perform
