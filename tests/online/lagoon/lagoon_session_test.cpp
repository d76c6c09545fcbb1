// The lagoon in a shared session, host and guest each a process with its own world, against
// the real server: a whole sea hunt (the host's round, its monsters mirrored to the guest,
// kills scored by killer with the guest's blows going through the host, the score events, the
// boss, the end and the payout to the winner and its team mate) and a whole birthday party
// (the candles, the gift, the letter and the shared photo); and the hunt's score panel with
// both players on it, drawn by each player as a picture under the build folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/util/json.h"
#include "engine/io/image_file.h"
#include "engine/render/texture.h"
#include "game/style/ui_theme.h"

#include "../online_fixture.h"
#include "../session_client.h"

namespace virla::online_test {
namespace {

constexpr const char* CODE = "LAGUNA-7";

float luminance(const Color& c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}
float contrast(const Color& a, const Color& b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}
float distance(const Color& a, const Color& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// What a player's "shot" reported: the panel, the title and the rows shown, top down.
struct PanelShot {
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
    };
    struct Row {
        Box box;
        int name_from = 0, name_to = 0;
        std::string text;
    };
    std::string skipped;
    Box panel, title;
    std::string title_text;
    std::vector<Row> rows;
};

class Lagoon : public PlayersTest {
protected:
    void SetUp() override {
        PlayersTest::SetUp();
        start_for_players();
    }
    std::unique_ptr<Client> ready(const std::string& mail, const std::string& name, int level, std::string* id) {
        add_account(mail, "clave-secreta");
        auto c = std::make_unique<Client>(address(), server::test::KEY, "lagoon");
        *id = c->login(mail);
        c->script({"character " + name + " " + std::to_string(level), "spawn 0 0", "hp 100000", "lagoon"});
        return c;
    }
    // The host opens the session, the guest joins it, and each has the other's hello.
    void meet(Client& host, const std::string& host_id, Client& guest, const std::string& guest_id) {
        host.run(std::string("join ") + CODE + " host");
        ASSERT_TRUE(host.wait(std::string("status En la partida ") + CODE + " · sos el anfitrión"));
        guest.run(std::string("join ") + CODE);
        ASSERT_TRUE(guest.wait(std::string("status En la partida ") + CODE + " · los enemigos son los del anfitrión"));
        ASSERT_TRUE(host.wait("event hello " + guest_id));
        ASSERT_TRUE(guest.wait("event hello " + host_id));
    }
    // One slice of game time on each side in turn, each waiting until the other's messages of
    // the slice are in.
    void step(Client& host, Client& guest, double seconds) {
        const std::string run = "run " + std::to_string(seconds);
        host.run(run);
        ASSERT_TRUE(host.sync_to(guest));
        guest.run(run);
        ASSERT_TRUE(guest.sync_to(host));
    }
    // The line a command reports, which starts with the command's word ("" when none).
    static std::string ask(Client& c, const std::string& command) {
        for (const std::string& l : c.run(command))
            if (l.rfind(command + " ", 0) == 0) return l;
        return "";
    }
    // The live mobs a player sees: net id to "<mob id> puppet=<0|1>", and where they stand.
    static std::map<int64_t, std::string> monsters(Client& c, std::map<int64_t, std::pair<float, float>>* at = nullptr) {
        std::map<int64_t, std::string> out;
        static const std::regex row(R"(monster n=(\d+) id=(\S+) hp=\S+ puppet=(\d) at=(\S+),(\S+))");
        for (const std::string& l : c.run("monsters")) {
            std::smatch m;
            if (!std::regex_match(l, m, row)) continue;
            out[std::stoll(m[1])] = m[2].str() + " puppet=" + m[3].str();
            if (at) (*at)[std::stoll(m[1])] = {std::stof(m[4]), std::stof(m[5])};
        }
        return out;
    }
    static int64_t points_of(const std::string& kind) {
        if (kind.rfind("medusa", 0) == 0) return 1;
        if (kind.rfind("cangrejo", 0) == 0) return 2;
        if (kind.rfind("pez_espada", 0) == 0) return 3;
        if (kind.rfind("ballena_abisal", 0) == 0) return 25;
        return -1;
    }
    static int64_t gold_of(Client& c) {
        const std::string l = ask(c, "purse");
        return l.empty() ? -1 : std::stoll(l.substr(l.find("gold=") + 5));
    }
    // The player's screen drawn as `png`, with where the panel, its title and rows are.
    static PanelShot shoot(Client& c, const std::string& png) {
        PanelShot out;
        for (const std::string& l : c.run("shot " + png)) {
            PanelShot::Box b;
            int n = 0, from = 0, to = 0, used = 0;
            if (l.rfind("shot skipped: ", 0) == 0) {
                out.skipped = l.substr(14);
            } else if (std::sscanf(l.c_str(), "shot panel %d %d %d %d", &b.x, &b.y, &b.w, &b.h) == 4) {
                out.panel = b;
            } else if (std::sscanf(l.c_str(), "shot title %d %d %d %d %n", &b.x, &b.y, &b.w, &b.h, &used) == 4) {
                out.title = b;
                out.title_text = l.substr(static_cast<size_t>(used));
            } else if (std::sscanf(l.c_str(), "shot row %d %d %d %d %d %d %d %n", &n, &b.x, &b.y, &b.w, &b.h, &from, &to, &used) == 7) {
                out.rows.push_back({b, from, to, l.substr(static_cast<size_t>(used))});
            } else if (l.rfind("shot ", 0) == 0) {
                ADD_FAILURE() << l;
            }
        }
        return out;
    }
    // The guest's blows on its copy of a host's monster until the host's snapshots kill it.
    void strike_down(Client& host, Client& guest, int64_t n) {
        for (int i = 0; i < 40 && monsters(guest).count(n); ++i) {
            guest.run("strike " + std::to_string(n) + " 1000000 5");
            ASSERT_TRUE(guest.sync_to(host));
            host.run("run 0.3");
            ASSERT_TRUE(host.sync_to(guest));
            guest.run("run 0.3");
        }
        ASSERT_EQ(monsters(guest).count(n), 0u) << "the guest's blows never killed monster " << n;
    }
};

TEST_F(Lagoon, AWholeSeaHuntWithAGuest) {
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", 1, &ana_id);
    auto beto = ready("beto@virla.test", "Beto", 30, &beto_id);
    meet(*ana, ana_id, *beto, beto_id);
    // They make a team, so the winner's mate is paid as a winner.
    ana->run("invite " + beto_id);
    ASSERT_TRUE(ana->sync_to(*beto));
    beto->run("answer yes");
    ASSERT_TRUE(beto->sync_to(*ana));
    ASSERT_TRUE(ana->sync_to(*beto));
    EXPECT_EQ(ask(*ana, "team"), "team " + ana_id + " " + ana_id + " " + beto_id);
    EXPECT_EQ(ask(*beto, "team"), "team " + ana_id + " " + ana_id + " " + beto_id);
    const int64_t ana_gold = gold_of(*ana), beto_gold = gold_of(*beto);

    // The host enters the lagoon and takes the guest along; only the host's sign starts a round.
    ana->run("lagoon 0");
    ASSERT_TRUE(beto->wait("event travel " + ana_id));
    beto->run("sign");
    EXPECT_TRUE(beto->wait("message La caza la empieza el que creó la partida"));
    EXPECT_EQ(ask(*beto, "hunt").rfind("hunt running=0", 0), 0u);
    ana->run("sign");
    EXPECT_EQ(ask(*ana, "hunt").rfind("hunt running=1 left=240.0", 0), 0u);
    ASSERT_TRUE(ana->sync_to(*beto));
    EXPECT_TRUE(beto->saw("message ¡Empieza la caza marina! El que más puntos junte se lleva el premio"));
    EXPECT_EQ(ask(*beto, "hunt"), "hunt running=1 left=240.0 monsters=0 title=Caza marina · 4:00 rows= sign=Caza marina|(en marcha)");

    // A spawn check every 3 s until 5 + 2 for the second player live; the guest sees each
    // of them as a copy of the host's.
    double elapsed = 0;
    for (; elapsed < 24; elapsed += 1) step(*ana, *beto, 1);
    std::map<int64_t, std::pair<float, float>> own_at, seen_at;
    const auto own = monsters(*ana, &own_at);
    const auto seen = monsters(*beto, &seen_at);
    ASSERT_EQ(own.size(), 7u);
    ASSERT_EQ(seen.size(), own.size());
    for (const auto& [n, kind] : own) {
        EXPECT_NE(points_of(kind), -1) << kind;
        EXPECT_EQ(kind.substr(kind.size() - 8), "puppet=0");
        ASSERT_TRUE(seen.count(n)) << n;
        EXPECT_EQ(seen.at(n), kind.substr(0, kind.size() - 1) + "1");
        // On the lake, where the host's stands (within what it moved since its last snapshot).
        EXPECT_NEAR(seen_at.at(n).first, own_at.at(n).first, 3.0f) << kind;
        EXPECT_NEAR(seen_at.at(n).second, own_at.at(n).second, 3.0f) << kind;
        EXPECT_LT(std::hypot(own_at.at(n).first - 754.0f, own_at.at(n).second / 85.0f * 110.0f), 110.0f) << kind;
    }

    // The host's kill scores for the host at once; the guest's blows go through the host and
    // its kill scores for the guest.
    const auto first = own.begin();
    const int64_t ana_points = points_of(first->second);
    ana->run("kill " + std::to_string(first->first));
    ASSERT_TRUE(ana->sync_to(*beto));
    EXPECT_TRUE(beto->saw("event hunt " + ana_id + " {\"k\":\"score\",\"s\":{\"" + ana_id + "\":" +
                          std::to_string(ana_points) + "}"));
    EXPECT_NE(ask(*beto, "hunt").find("rows=1. Ana · " + std::to_string(ana_points) + " "), std::string::npos);
    const auto second = std::next(own.begin());
    const int64_t beto_points = points_of(second->second);
    strike_down(*ana, *beto, second->first);
    ASSERT_TRUE(ana->sync_to(*beto));
    EXPECT_TRUE(ana->saw("log [caza] Beto +" + std::to_string(beto_points) + " (" + std::to_string(beto_points) + ")"));
    elapsed += 0.3 * (ana->count("done run 0.3"));
    const std::string rows = ask(*beto, "hunt");
    // Higher points first; a tie goes to the smaller id (the ids are made by the server).
    const bool ana_first = ana_points > beto_points || (ana_points == beto_points && ana_id < beto_id);
    EXPECT_NE(rows.find(ana_first ? "1. Ana · " + std::to_string(ana_points) + ";2. Beto · " + std::to_string(beto_points)
                                                   : "1. Beto · " + std::to_string(beto_points) + ";2. Ana · " + std::to_string(ana_points)),
              std::string::npos)
        << rows;

    // Without kills a score event every 5 s.
    const int before = beto->count("event hunt " + ana_id + " {\"k\":\"score\"");
    for (double t = 0; t < 17.5; t += 0.5) step(*ana, *beto, 0.5);
    elapsed += 17.5;
    EXPECT_EQ(beto->count("event hunt " + ana_id + " {\"k\":\"score\"") - before, 3);

    // The boss rises once 60 % of the round has passed (96 s left), and reaches the guest.
    while (elapsed < 143.0) {
        step(*ana, *beto, 1);
        elapsed += 1;
    }
    EXPECT_FALSE(ana->saw("[caza] nace Ballena Abisal"));
    step(*ana, *beto, 2);
    elapsed += 2;
    ASSERT_TRUE(ana->saw("message ¡Salió la Ballena Abisal! Vale 25 puntos"));
    EXPECT_EQ(ana->count("[caza] nace Ballena Abisal"), 1);
    int64_t boss = 0;
    for (const auto& [n, kind] : monsters(*beto))
        if (kind == "ballena_abisal puppet=1") boss = n;
    ASSERT_NE(boss, 0);
    strike_down(*ana, *beto, boss);
    ASSERT_TRUE(ana->sync_to(*beto));
    const int64_t beto_total = beto_points + 25;
    EXPECT_TRUE(ana->saw("log [caza] Beto +25 (" + std::to_string(beto_total) + ")"));

    // Time up: the guest has the most points; both are paid, the mate as a winner too.
    const int ends = beto->count("{\"k\":\"end\"");
    for (int i = 0; i < 120 && !beto->saw("{\"k\":\"end\""); ++i) step(*ana, *beto, 1);
    ASSERT_EQ(beto->count("{\"k\":\"end\""), ends + 1);
    const std::string low = std::min(ana_id, beto_id), high = std::max(ana_id, beto_id);
    auto points = [&](const std::string& id) { return std::to_string(id == ana_id ? ana_points : beto_total); };
    EXPECT_TRUE(beto->has_line("event hunt " + ana_id + " {\"k\":\"end\",\"w\":\"" + beto_id + "\",\"s\":{\"" + low +
                               "\":" + points(low) + ",\"" + high + "\":" + points(high) + "},\"id\":\"" + ana_id + "\"}"));
    const int64_t beto_prize = beto_total * 3 + 150, ana_prize = ana_points * 3 + 150;
    EXPECT_TRUE(beto->saw("message ¡Ganaste la caza marina! +" + std::to_string(beto_prize) + " de oro y "));
    EXPECT_TRUE(ana->saw("message ¡Ganaste la caza marina! +" + std::to_string(ana_prize) + " de oro y "));
    EXPECT_EQ(gold_of(*beto), beto_gold + beto_prize);
    EXPECT_EQ(gold_of(*ana), ana_gold + ana_prize);
    EXPECT_NE(ask(*beto, "purse").find("jewel=1"), std::string::npos);
    EXPECT_NE(ask(*ana, "purse").find("jewel=1"), std::string::npos);
    const std::string sign = ask(*beto, "hunt");
    EXPECT_NE(sign.find("running=0"), std::string::npos) << sign;
    EXPECT_NE(sign.find("title=Ganó Beto rows=1. Beto · " + std::to_string(beto_total)), std::string::npos) << sign;
    EXPECT_NE(sign.find("sign=Caza marina|Última: ganó Beto|("), std::string::npos) << sign;
    // The monsters left vanish on the host and so on the guest, with no points.
    step(*ana, *beto, 3);
    EXPECT_TRUE(monsters(*ana).empty());
    EXPECT_TRUE(monsters(*beto).empty());
}

// Each player's screen once both have scored: the panel at the top centre over the lake,
// the clock in its title, the two rows best first with the player's own in the darkened gold
// and the other's in ink, each name drawn in glyphs tall enough and standing out of the paper.
TEST_F(Lagoon, TheScorePanelOfTwoScorersAsEachDrawsIt) {
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", 1, &ana_id);
    auto beto = ready("beto@virla.test", "Beto", 30, &beto_id);
    meet(*ana, ana_id, *beto, beto_id);
    ana->run("lagoon 0");
    ASSERT_TRUE(beto->wait("event travel " + ana_id));
    ana->run("sign");
    ASSERT_TRUE(ana->sync_to(*beto));
    for (int i = 0; i < 7; ++i) step(*ana, *beto, 1);
    const auto own = monsters(*ana);
    ASSERT_GE(own.size(), 3u);
    // The host kills the least worth of them; the guest's blows, through the host, kill the
    // others until the guest is ahead.
    std::vector<std::pair<int64_t, int64_t>> worth;  // points, net id
    for (const auto& [n, kind] : own) worth.push_back({points_of(kind), n});
    std::sort(worth.begin(), worth.end());
    const int64_t ana_points = worth.front().first;
    ana->run("kill " + std::to_string(worth.front().second));
    ASSERT_TRUE(ana->sync_to(*beto));
    int64_t beto_points = 0;
    for (size_t i = 1; i < worth.size() && beto_points <= ana_points; ++i) {
        strike_down(*ana, *beto, worth[i].second);
        beto_points += worth[i].first;
    }
    ASSERT_TRUE(ana->sync_to(*beto));
    ASSERT_TRUE(beto->sync_to(*ana));
    ASSERT_GT(beto_points, ana_points);
    ASSERT_TRUE(ana->saw("log [caza] Beto +" + std::to_string(worth[1].first) + " (" + std::to_string(worth[1].first) + ")"));

    // Best first: the guest, then the host.
    struct Scorer {
        std::string name, id;
        int64_t points;
    };
    const std::vector<Scorer> order{{"Beto", beto_id, beto_points}, {"Ana", ana_id, ana_points}};

    for (const auto& [who, me, file] : {std::tuple{beto.get(), beto_id, "lagoon_hunt_panel_guest.png"},
                                        std::tuple{ana.get(), ana_id, "lagoon_hunt_panel_host.png"}}) {
        SCOPED_TRACE(file);
        const std::string png = std::string(VIRLA_BUILD_DIR) + "/" + file;
        const PanelShot shot = shoot(*who, png);
        if (!shot.skipped.empty()) GTEST_SKIP() << "no GL context: " << shot.skipped;
        TexturePtr picture;
        ASSERT_EQ(load_image(png, &picture), "");
        ASSERT_EQ(picture->width(), 1280);
        ASSERT_EQ(picture->height(), 720);
        auto at = [&](int x, int y) { return picture->pixel(std::clamp(x, 0, 1279), std::clamp(y, 0, 719)); };

        // At the top centre, at least 250 px wide; the paper over the lake's blue around it.
        const PanelShot::Box& p = shot.panel;
        EXPECT_NEAR(p.x + p.w / 2.0, 640.0, 1.0);
        EXPECT_NEAR(p.y, 12, 1);
        EXPECT_GE(p.w, 250);
        EXPECT_LT(p.y + p.h, 720 * 0.3);
        const Color paper = at(p.x + 6, p.y + p.h / 2), lake = at(p.x - 30, p.y + p.h / 2);
        EXPECT_LT(distance(lake, Color(0.16f, 0.36f, 0.48f, 1.0f)), 0.02f) << "the backdrop beside the panel";
        EXPECT_LT(distance(at(640, 3), lake), 0.02f) << "the panel does not start at its top";
        EXPECT_GT(contrast(paper, lake), 1.8f) << "no paper where the panel stands";

        // The clock in the title, then one row per scorer, best first.
        EXPECT_EQ(shot.title_text.rfind("Caza marina · ", 0), 0u) << shot.title_text;
        ASSERT_EQ(shot.rows.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const PanelShot::Row& row = shot.rows[i];
            const Scorer& s = order[i];
            SCOPED_TRACE(row.text);
            EXPECT_EQ(row.text, std::to_string(i + 1) + ". " + s.name + " · " + std::to_string(s.points));
            if (i > 0) EXPECT_GE(row.box.y, shot.rows[i - 1].box.y + shot.rows[i - 1].box.h);
            EXPECT_GE(row.box.y, shot.title.y + shot.title.h);
            EXPECT_LE(row.box.y + row.box.h, p.y + p.h);

            // The name's glyphs: the row's colour at their cores, standing out of the paper,
            // at least 9 px tall and running along the whole name.
            const bool mine = s.id == me;
            const Color ink = mine ? UiTheme::darkened(UiTheme::GOLD, 0.25f) : UiTheme::INK;
            const float least = mine ? 2.0f : 4.5f;
            ASSERT_GT(row.name_to - row.name_from, 10);
            Color core = paper;
            int top = 1 << 30, bottom = -1;
            std::vector<bool> inked(static_cast<size_t>(row.name_to - row.name_from + 1), false);
            for (int y = row.box.y; y < row.box.y + row.box.h; ++y)
                for (int x = row.name_from; x <= row.name_to; ++x) {
                    const Color c = at(x, y);
                    const float k = contrast(c, paper);
                    if (k > contrast(core, paper)) core = c;
                    if (k > 0.8f * least) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                        inked[static_cast<size_t>(x - row.name_from)] = true;
                    }
                }
            EXPECT_GE(contrast(core, paper), least);
            EXPECT_LT(distance(core, ink), 0.06f) << (mine ? "the player's own row is not in its gold" : "another's row is not in ink");
            EXPECT_GE(bottom - top + 1, 9) << "the name's glyphs are too small to read";
            // No stretch of 6 px along the name without ink: every letter is drawn.
            int gap = 0, widest = 0;
            for (bool on : inked) widest = std::max(widest, gap = on ? 0 : gap + 1);
            EXPECT_LT(widest, 6);
            // And the span is the name's: its first and last letters at its ends, the blank
            // after the place just before it.
            auto inked_column = [&](int x) {
                for (int y = row.box.y; y < row.box.y + row.box.h; ++y)
                    if (contrast(at(x, y), paper) > 0.8f * least) return true;
                return false;
            };
            EXPECT_TRUE(inked_column(row.name_from) || inked_column(row.name_from + 1) || inked_column(row.name_from + 2));
            EXPECT_TRUE(inked_column(row.name_to) || inked_column(row.name_to - 1) || inked_column(row.name_to - 2));
            EXPECT_FALSE(inked_column(row.name_from - 2) || inked_column(row.name_from - 3)) << "ink before the name";
        }
    }
}

TEST_F(Lagoon, AWholeBirthdayPartyWithAGuest) {
    std::string ana_id, beto_id;
    auto ana = ready("ana@virla.test", "Ana", 5, &ana_id);
    auto beto = ready("beto@virla.test", "Beto", 5, &beto_id);
    meet(*ana, ana_id, *beto, beto_id);

    // The host opens the party and takes the guest along; both stand at the arrival, 10.5 m
    // from the cake, its candles lit.
    ana->run("lagoon 1");
    ASSERT_TRUE(beto->wait("event travel " + ana_id));
    EXPECT_EQ(ask(*ana, "party"), "party lit=1 gift=0 opened=0 letter=0 polaroid=0 busy=0");
    EXPECT_EQ(ask(*beto, "party"), "party lit=1 gift=0 opened=0 letter=0 polaroid=0 busy=0");
    step(*ana, *beto, 0.5);
    EXPECT_EQ(ask(*ana, "party").rfind("party lit=1", 0), 0u);

    // Within 6 m of the cake the host blows the candles out; the guest sees it and each gets
    // its gift 2.5 s later.
    ana->script({"spawn 900 5.9", "run 0.1"});
    EXPECT_EQ(ask(*ana, "party").rfind("party lit=0 gift=0", 0), 0u);
    ASSERT_TRUE(ana->sync_to(*beto));
    EXPECT_TRUE(beto->saw("event cumple " + ana_id + " {\"k\":\"blow\""));
    EXPECT_EQ(ask(*beto, "party").rfind("party lit=0 gift=0", 0), 0u);
    step(*ana, *beto, 3);
    EXPECT_TRUE(ana->saw("log [cumple] ¡sopló las velas!"));
    EXPECT_FALSE(ana->saw("(otro jugador)"));
    EXPECT_TRUE(beto->saw("log [cumple] ¡sopló las velas! (otro jugador)"));
    EXPECT_EQ(ask(*ana, "party").rfind("party lit=0 gift=1 opened=0", 0), 0u);
    EXPECT_EQ(ask(*beto, "party").rfind("party lit=0 gift=1 opened=0", 0), 0u);
    EXPECT_EQ(beto->count("event cumple " + ana_id + " {\"k\":\"blow\""), 1);

    // Walking onto the gift opens it and shows the letter of the data file.
    std::ifstream file(std::string(VIRLA_SOURCE_DIR) + "/data/birthday.json");
    const Json letter = Json::parse(file, nullptr, false);
    ASSERT_TRUE(letter.is_object());
    std::string body = letter["letter"].get<std::string>();
    std::replace(body.begin(), body.end(), '\n', '|');
    const std::string shown = "letter Para " + letter["to"].get<std::string>() + "|" + body + "|— " +
                              letter["from"].get<std::string>();
    ana->script({"spawn 902.4 7.4", "run 0.1"});
    EXPECT_EQ(ask(*ana, "party"), "party lit=0 gift=1 opened=1 letter=1 polaroid=0 busy=0");
    EXPECT_EQ(ask(*ana, "letter"), shown);
    EXPECT_EQ(ana->count("log [cumple] abre el regalo"), 1);
    // Closed, and shown again by stepping off and onto the gift; it opens only once.
    ana->script({"press Cerrar", "run 0.1"});
    EXPECT_EQ(ask(*ana, "letter"), "letter none");
    ana->script({"spawn 906 7.4", "run 0.1", "spawn 902.4 7.4", "run 0.1"});
    EXPECT_EQ(ask(*ana, "letter"), shown);
    EXPECT_EQ(ana->count("log [cumple] abre el regalo"), 1);

    // "Foto de grupo": the letter goes, the countdown runs on both, each writes its picture.
    ana->run("press Foto de grupo");
    EXPECT_EQ(ask(*ana, "letter"), "letter none");
    ASSERT_TRUE(ana->sync_to(*beto));
    EXPECT_TRUE(beto->saw("event cumple " + ana_id + " {\"k\":\"photo\""));
    EXPECT_EQ(ask(*beto, "party"), "party lit=0 gift=1 opened=0 letter=0 polaroid=0 busy=1");
    step(*ana, *beto, 4);
    EXPECT_EQ(ask(*ana, "party"), "party lit=0 gift=1 opened=1 letter=0 polaroid=1 busy=0");
    EXPECT_EQ(ask(*beto, "party"), "party lit=0 gift=1 opened=0 letter=0 polaroid=1 busy=0");
    const std::regex name(R"(photo (cumple_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.png) png=1)");
    for (Client* c : {ana.get(), beto.get()}) {
        const auto photos = c->run("photos");
        ASSERT_EQ(std::count_if(photos.begin(), photos.end(), [](const std::string& l) { return l.rfind("photo ", 0) == 0; }), 1);
        std::smatch m;
        const std::string& l = *std::find_if(photos.begin(), photos.end(), [](const std::string& l) { return l.rfind("photo ", 0) == 0; });
        ASSERT_TRUE(std::regex_match(l, m, name)) << l;
        EXPECT_EQ(c->count("message Foto guardada: "), 1);
        EXPECT_EQ(c->count("/fotos/" + m[1].str()), 2);  // the message and the log name the path
    }

    // A second photo within the minute: the host writes it, the guest only shows it.
    ana->script({"spawn 906 7.4", "run 0.1", "spawn 902.4 7.4", "run 0.1", "press Foto de grupo"});
    step(*ana, *beto, 5);
    EXPECT_EQ(ana->count("message Foto guardada: "), 2);
    EXPECT_EQ(beto->count("event cumple " + ana_id + " {\"k\":\"photo\""), 2);
    EXPECT_EQ(beto->count("message Foto guardada: "), 1);
    EXPECT_EQ(ask(*beto, "party"), "party lit=0 gift=1 opened=0 letter=0 polaroid=1 busy=0");
    // A minute after the guest's last picture, the next one is written again.
    for (int i = 0; i < 52; ++i) step(*ana, *beto, 1);
    ana->script({"spawn 906 7.4", "run 0.1", "spawn 902.4 7.4", "run 0.1", "press Foto de grupo"});
    step(*ana, *beto, 5);
    EXPECT_EQ(beto->count("event cumple " + ana_id + " {\"k\":\"photo\""), 3);
    EXPECT_EQ(beto->count("message Foto guardada: "), 2);
}

}  // namespace
}  // namespace virla::online_test
