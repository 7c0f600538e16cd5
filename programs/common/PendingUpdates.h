#pragma once
// The sub-folder of the program folder where the Updater leaves the files of an update that it does not
// replace itself (its own program and the libraries it runs on); the main program's installer role moves
// every regular file from there over the program folder at its next start. It cannot be named "Updater":
// the Updater's program file of that name lies in the same folder.
inline constexpr const char* kPendingUpdateFolder = "Updater.pending";
