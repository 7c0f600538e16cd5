#!/bin/sh
# Starts XyzConvert -Automation on the session bus of this run and checks that it claims its name while its
# dialog runs; ends it afterwards. Runs on a virtual display of its own (platform/testing/realwindow/with-display).
program=$1
name=org.kavrel.XyzConvert.Application
unset QT_QPA_PLATFORM
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$name" 2>/dev/null | grep -q "boolean true"
}
if owned; then echo "the name is held before the program starts"; exit 1; fi
# Started plainly (as Kavrel starts it) it claims nothing.
"$program" &
pid=$!
sleep 2
plain=no
owned && plain=yes
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if [ "$plain" = yes ]; then echo "the name is held by a plain start"; exit 1; fi

"$program" -Automation &
pid=$!
held=no
for i in $(seq 1 100); do
  if owned; then held=yes; break; fi
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.1
done
running=no
kill -0 "$pid" 2>/dev/null && running=yes
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
echo "name held: $held, dialog running: $running"
[ "$held" = yes ] && [ "$running" = yes ]
