#pragma once
// What the program asks of the operating system outside the window.
#include <cstdint>
#include <string>
#include <vector>

namespace virla::platform {

// True when a display system is there to show windows and alerts
// (not under the offscreen or dummy video drivers, not on a bare server).
bool has_display();

// A blocking alert with a title and a text; returns when the player closes it.
void show_alert(const std::string& title, const std::string& text);

// The per-user data folder ($XDG_DATA_HOME/virla, else ~/.local/share/virla); created on demand.
std::string user_data_dir();

// The user's pictures folder: the desktop's configured one when it exists, else
// "Pictures" in the home folder when that exists; "" when the system has none (the web).
std::string pictures_dir();

// Whether this is a build made for players (optimised), not a development or test build.
bool is_release_build();

// Offers bytes to the user as a file download under `file_name` (the web build, through
// the page); "" on success, else the reason (desktop builds download nothing).
std::string offer_download(const std::string& file_name, const std::string& mime, const std::vector<uint8_t>& bytes);

// The folder holding the running executable ("" when unknown).
std::string executable_dir();

// Opens an address in the system's web browser; "" on success, else the reason.
std::string open_url(const std::string& url);

// The operating system's language code ("es_AR", "en_US"...), "" when unknown.
std::string system_language();

}  // namespace virla::platform
