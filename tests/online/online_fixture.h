#pragma once
// The game's online service and cloud saves against the real backend server on loopback
// (with its own PostgreSQL, see scripts/with-test-db.sh). Each `Device` is one computer: a
// data folder of its own with its save slots, account file and key.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/util/log.h"
#include "engine/net/net_poll.h"
#include "game/services/cloud_saves.h"
#include "game/services/game_state.h"
#include "game/services/online.h"
#include "server/server_fixture.h"
#include "support/shipped_data.h"
#include "support/temp_dir.h"
#include "support/network_pump.h"

namespace virla::online_test {

namespace fs = std::filesystem;

using test_support::pump;

struct Device {
    explicit Device(const std::string& address)
        : home("online_device"),
          online(AccountFile((home.path() / "data" / "cuenta.cfg").string(),
                             (home.path() / "config" / "virla" / "cuenta.key").string())),
          state(test_support::shipped_data(), nullptr, &cloud) {
        online.configure(address, server::test::KEY);
        state.save_dir = (home.path() / "data" / "saves").string();
        state.legacy_save_path = (home.path() / "data" / "save.json").string();
        state.web_stamp = false;
        cloud.attach(&online, &state, test_support::shipped_data());
        cloud.synced.connect([this](int n) { synced.push_back(n); });
        online.signed_in.connect([this] { ++signed_in; });
    }

    // Signs in and waits for the answer and the sync that follows it.
    std::string login(const std::string& mail, const std::string& password = "clave-secreta") {
        std::string answer = "(sin respuesta)";
        bool done = false;
        online.login(mail, password, [&](const std::string& a) {
            answer = a;
            done = true;
        });
        EXPECT_TRUE(pump([&] { return done; }));
        settle();
        return answer;
    }
    // Waits until no sync and no upload is on its way.
    void settle() {
        EXPECT_TRUE(pump([&] {
            if (cloud.syncing() || online.refreshing()) return false;
            for (int i = 0; i < SaveSlots::SLOT_COUNT; ++i)
                if (cloud.uploading(i)) return false;
            return true;
        }));
    }
    // A character in the slot, written with a chosen modification time (whole seconds).
    void make_slot(int index, const std::string& name, int64_t revision = 0) {
        ASSERT_TRUE(state.create_in_slot(index, state.make_character(name, "gatito")));
        if (revision > 0) set_revision(index, revision);
    }
    void set_revision(int index, int64_t revision) {
        struct timespec times[2] = {{time_t(revision), 0}, {time_t(revision), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, state.slot_path(index).c_str(), times, 0), 0);
    }
    std::string slot_name(int index) const {
        Json dict;
        if (SaveSlots::read_object(state.slot_path(index), &dict) != SaveSlots::Read::OK) return "";
        return dict.value("name", "");
    }
    std::string backup_name(int index) const {
        Json dict;
        if (SaveSlots::read_object(state.backup_path(index), &dict) != SaveSlots::Read::OK) return "";
        return dict.value("name", "");
    }
    fs::path known_file() const { return fs::path(state.save_dir) / CloudSaves::KNOWN_FILE; }

    test_support::TempDir home;
    CloudSaves cloud;
    Online online;
    GameState state;
    std::vector<int> synced;
    int signed_in = 0;
};

// The server for headless players run as processes (session_client.h). They run their own
// time far faster than the wall clock, so the server never idles them out and its cap on
// messages a second is lifted; each test starts it once its own options are set.
class PlayersTest : public server::test::ServerTest {
protected:
    void start_for_players() {
        options.hub.idle_ms = int64_t(1) << 40;
        options.hub.max_frames_per_second = 1 << 20;
        start();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port()); }
};

class OnlineServerTest : public server::test::ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (HasFatalFailure()) return;
        start();
        log::set_sink([this](log::Level, const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        log::set_sink(nullptr);
        ServerTest::TearDown();
    }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port()); }
    std::unique_ptr<Device> device() { return std::make_unique<Device>(address()); }
    // The cloud rows of an account, by slot number: the character's name and the revision.
    std::map<int, std::pair<std::string, int64_t>> cloud_rows(const std::string& user_id) {
        std::map<int, std::pair<std::string, int64_t>> rows;
        auto r = db_->exec("SELECT ranura, guardada, datos::text FROM virla_partidas WHERE user_id = $1", {user_id});
        EXPECT_TRUE(r.ok) << r.error;
        for (const auto& row : r.rows) {
            Json datos = Json::parse(row[2].value_or("{}"), nullptr, false);
            rows[std::stoi(row[0].value_or("0"))] = {datos.is_object() ? datos.value("name", "") : "",
                                                     std::stoll(row[1].value_or("0"))};
        }
        return rows;
    }
    int count_lines(const std::string& text) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    std::vector<std::string> lines;
};

}  // namespace virla::online_test
