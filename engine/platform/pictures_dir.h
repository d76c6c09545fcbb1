#pragma once
// Where the user keeps pictures, read from the desktop's user folders file.
#include <string>

namespace virla::platform {

// The pictures folder named by the text of a "user-dirs.dirs" file
// (XDG_PICTURES_DIR="$HOME/Pictures"), with "$HOME" put in; "" when the text names none,
// or names the home folder itself (the desktop's way of saying "no such folder").
std::string pictures_dir_in(const std::string& user_dirs_text, const std::string& home);

}  // namespace virla::platform
