#pragma once
// What the program asks of the operating system outside the window.
#include <string>

namespace virla::platform {

// True when a display system is there to show windows and alerts
// (not under the offscreen or dummy video drivers, not on a bare server).
bool has_display();

// A blocking alert with a title and a text; returns when the player closes it.
void show_alert(const std::string& title, const std::string& text);

// The per-user data folder ($XDG_DATA_HOME/virla, else ~/.local/share/virla); created on demand.
std::string user_data_dir();

// The folder holding the running executable ("" when unknown).
std::string executable_dir();

// Opens an address in the system's web browser; "" on success, else the reason.
std::string open_url(const std::string& url);

// The operating system's language code ("es_AR", "en_US"...), "" when unknown.
std::string system_language();

}  // namespace virla::platform
