// The pictures folder as the desktop's user folders file names it.
#include <gtest/gtest.h>

#include "engine/platform/pictures_dir.h"

using virla::platform::pictures_dir_in;

TEST(PicturesDir, ReadsTheDesktopsUserFoldersFile) {
    struct Case {
        const char* text;
        const char* home;
        const char* want;
    };
    const Case cases[] = {
        {"XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\nXDG_PICTURES_DIR=\"$HOME/Imágenes\"\n", "/home/ana", "/home/ana/Imágenes"},
        {"XDG_PICTURES_DIR=\"/srv/fotos/\"\n", "/home/ana", "/srv/fotos"},
        {"  XDG_PICTURES_DIR=\"$HOME/Pics\"\r\n", "/home/ana", "/home/ana/Pics"},
        // The home folder itself means "none", as do comments, relative or unquoted paths.
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ana", ""},
        {"# XDG_PICTURES_DIR=\"$HOME/Pics\"\n", "/home/ana", ""},
        {"XDG_PICTURES_DIR=\"Pics\"\n", "/home/ana", ""},
        {"XDG_PICTURES_DIR=$HOME/Pics\n", "/home/ana", ""},
        {"XDG_PICTURES_DIR=\"$HOME/Pics\"\n", "", ""},
        // The last line names it.
        {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ana", "/home/ana/B"},
        {"", "/home/ana", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pictures_dir_in(c.text, c.home), c.want) << c.text;
}
