// Cloud saves over a scripted backend: what each answer does to the slots and the known
// pairs, and what is never sent (the real server's tests are in tests/online).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <deque>
#include <fstream>

#include "core/util/format.h"
#include "core/util/log.h"
#include "game/services/cloud_saves.h"
#include "game/services/game_state.h"
#include "game/services/online.h"
#include "support/shipped_data.h"
#include "support/temp_dir.h"

using namespace virla;

namespace {

// One request held back instead of sent. Keeping `done` lets a test act between a request and its
// answer, for instance log out or forget the slot.
struct Call {
    std::string method, path, prefer;
    Json body;
    std::function<void(const CloudSaves::Answer&)> done;
};

class CloudScripted : public ::testing::Test {
protected:
    // Wires the cloud to a signed-in session and swaps its sender for a queue. The session is set
    // by hand, with token and user id, so no login request shows up among the calls.
    void SetUp() override {
        log::set_sink([this](log::Level, const std::string& line) { lines.push_back(line); });
        state.save_dir = (home.path() / "saves").string();
        state.legacy_save_path = (home.path() / "save.json").string();
        state.web_stamp = false;
        online.token = "acceso";
        online.user_id = "u-1";
        cloud.attach(&online, &state, test_support::shipped_data());
        // Requests are queued in the order they are made and nothing answers by itself, so a chain
        // such as GET then POST moves on only when a test calls answer().
        cloud.rest = [this](const std::string& method, const std::string& path, const Json& body,
                            const std::string& prefer, std::function<void(const CloudSaves::Answer&)> done) {
            calls.push_back({method, path, prefer, body, std::move(done)});
        };
        cloud.synced.connect([this](int n) { synced.push_back(n); });
    }
    // The sink captures `this`, so it has to go before the fixture is destroyed.
    void TearDown() override { log::set_sink(nullptr); }
    // Answers the oldest request still waiting.
    Call answer(int code, Json data = Json()) {
        EXPECT_FALSE(calls.empty());
        // EXPECT_FALSE does not stop the test, and front() on an empty deque is undefined. The
        // empty Call returned instead makes the caller's own comparisons fail.
        if (calls.empty()) return {};
        // Taken off the queue before `done` runs, because `done` may queue the next request.
        // Afterwards `calls` holds only what is still unanswered.
        Call c = std::move(calls.front());
        calls.pop_front();
        c.done({code, std::move(data)});
        return c;
    }
    void make_slot(int index, const std::string& name, int64_t revision) {
        ASSERT_TRUE(state.create_in_slot(index, state.make_character(name, "gatito")));
        struct timespec times[2] = {{time_t(revision), 0}, {time_t(revision), 0}};
        // The file's modification time serves as the slot's revision: a slot made with 1000 goes
        // up with "guardada" 1000. A fixed time makes the expected numbers exact.
        ASSERT_EQ(::utimensat(AT_FDCWD, state.slot_path(index).c_str(), times, 0), 0);
    }
    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    // Members are built in this order, and `online` takes its account paths from `home`, so `home`
    // must stay first.
    test_support::TempDir home{"cloud_scripted"};
    Online online{AccountFile((home.path() / "cuenta.cfg").string(), (home.path() / "k" / "cuenta.key").string())};
    CloudSaves cloud;
    GameState state{test_support::shipped_data(), nullptr, nullptr};
    std::deque<Call> calls;
    std::vector<int> synced;
    std::vector<std::string> lines;
};

TEST_F(CloudScripted, AnUploadCountsOnlyWhenTheBackendTookIt) {
    struct Case {
        int code;
        bool taken;
    } cases[] = {{200, true}, {201, true}, {204, true}, {400, false}, {409, false}, {500, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The file of known pairs lies in this folder too. Left in place, the pair written for 204
        // would still be there when the 400 case expects none.
        std::filesystem::remove_all(state.save_dir);
        make_slot(0, "Miso", 1000);
        cloud.upload(0);
        // An upload first reads the cloud's row for the slot, and the POST follows once that
        // answer is in. Slots count from 0 here and "ranura" from 1, so slot 0 asks for eq.1.
        Call read = answer(200, Json::array());
        EXPECT_EQ(read.method, "GET");
        EXPECT_EQ(read.path, "/rest/v1/virla_partidas?select=guardada,datos&ranura=eq.1");
        ASSERT_EQ(calls.size(), 1u);
        Call post = answer(c.code);
        EXPECT_EQ(post.method, "POST");
        EXPECT_EQ(post.path, "/rest/v1/virla_partidas");
        EXPECT_EQ(post.prefer, "resolution=merge-duplicates,return=minimal");
        EXPECT_EQ(post.body["user_id"], "u-1");
        EXPECT_EQ(post.body["ranura"], 1);
        EXPECT_EQ(post.body["guardada"], 1000);
        EXPECT_EQ(post.body["datos"]["name"], "Miso");
        const auto known = cloud.read_known("u-1");
        if (c.taken) {
            ASSERT_EQ(known.count(0), 1u);
            EXPECT_EQ(known.at(0), (std::pair<int64_t, int64_t>{1000, 1000}));
            EXPECT_TRUE(logged("[nube] ranura 1 subida"));
        } else {
            EXPECT_EQ(known.count(0), 0u);
            EXPECT_TRUE(logged(strf("[nube] ranura 1 sin subir (%d)", {c.code})));
        }
        EXPECT_FALSE(cloud.uploading(0));
        // Otherwise the "subida" line of the 200 case would also satisfy the check for 201.
        lines.clear();
    }
    // Without the cloud's revision nothing goes up.
    cloud.upload(0);
    // This 500 answers the read, not the POST, and its code is the one that ends up in the log
    // line.
    answer(500);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(logged("[nube] ranura 1 sin subir (500)"));
    // And the next save goes up again.
    EXPECT_FALSE(cloud.uploading(0));
    cloud.upload(0);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(CloudScripted, NothingIsSentDuringASyncOrForASlotThatDoesNotExist) {
    make_slot(0, "Miso", 1000);
    cloud.upload(-1);
    cloud.upload(SaveSlots::SLOT_COUNT);
    cloud.forget(-1);
    cloud.forget(SaveSlots::SLOT_COUNT);
    EXPECT_TRUE(calls.empty());
    cloud.sync();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, "/rest/v1/virla_partidas?select=ranura,guardada,datos");
    EXPECT_EQ(calls[0].prefer, "");
    // Both calls are dropped rather than queued: once the running sync is over, nothing more is
    // waiting.
    cloud.upload(0);
    cloud.sync();
    EXPECT_EQ(calls.size(), 1u);
    answer(200, Json::array());
    answer(201);  // the sync's own upload of slot 1
    EXPECT_FALSE(cloud.syncing());
    // The number is 0 although a slot went up. With one slot brought down from the cloud it is 1,
    // as in the test of the invalid rows.
    EXPECT_EQ(synced, std::vector<int>{0});
    EXPECT_TRUE(calls.empty());
}

TEST_F(CloudScripted, ALogoutBetweenTwoSlotsEndsTheSyncWithoutWriting) {
    make_slot(0, "Miso", 1000);
    make_slot(1, "Tizón", 1000);
    cloud.sync();
    answer(200, Json::array());
    ASSERT_EQ(calls.size(), 1u);  // slot 1 going up
    online.logout();
    // The backend took slot 1, yet the answer comes after the logout, so not even that slot's pair
    // is written and `synced` is not emitted.
    answer(201);
    EXPECT_TRUE(calls.empty());  // slot 2 is not sent
    EXPECT_FALSE(cloud.syncing());
    EXPECT_TRUE(synced.empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(state.save_dir) / CloudSaves::KNOWN_FILE));
    // Signed in again, the next sync runs.
    online.token = "otro";
    online.user_id = "u-1";
    cloud.sync();
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(CloudScripted, ForgettingDropsThePairAndDeletesAfterAnUploadOnItsWay) {
    make_slot(0, "Miso", 1000);
    cloud.upload(0);
    answer(200, Json::array());
    answer(201);
    ASSERT_EQ(cloud.read_known("u-1").count(0), 1u);
    cloud.forget(0);
    // The pair is gone at once, before the DELETE has been answered.
    EXPECT_EQ(cloud.read_known("u-1").count(0), 0u);
    ASSERT_EQ(calls.size(), 1u);
    Call del = answer(204);
    EXPECT_EQ(del.method, "DELETE");
    EXPECT_EQ(del.path, "/rest/v1/virla_partidas?ranura=eq.1");
    EXPECT_EQ(del.prefer, "return=minimal");
    EXPECT_TRUE(logged("[nube] ranura 1 borrada de la nube (204)"));
    // Deleted while its upload is on its way: the delete goes after it, and no pair comes back.
    make_slot(0, "Miso", 1100);
    cloud.upload(0);
    cloud.upload(0);  // one more waiting
    cloud.forget(0);
    // The read was already out when the slot was forgotten, so its POST still follows. The DELETE
    // waits for that POST; sent earlier, it could be overtaken and the row would come back.
    answer(200, Json::array());
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(answer(201).method, "POST");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(answer(204).method, "DELETE");
    EXPECT_TRUE(calls.empty());  // the waiting upload was dropped with the slot
    EXPECT_EQ(cloud.read_known("u-1").count(0), 0u);
    EXPECT_FALSE(cloud.uploading(0));
    // A new character in that slot goes up and stays up.
    make_slot(0, "Nuevo", 1200);
    // Forgetting must not stick to the slot number: this upload ends with a pair and no DELETE
    // after it.
    cloud.upload(0);
    answer(200, Json::array());
    answer(201);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(cloud.read_known("u-1").at(0), (std::pair<int64_t, int64_t>{1200, 1200}));
}

TEST_F(CloudScripted, ACloudRowThatIsNotWhatItShouldBeLeavesItsSlotAlone) {
    make_slot(1, "Tizón", 1000);
    make_slot(2, "Luna", 1000);
    cloud.sync();
    // Row by row: a revision that is text, a character whose name is a number, two rows for
    // "ranura" 0 and 9 that bring nothing down, and a good one. "ranura" 2 and 3 are the local
    // slots 1 and 2.
    answer(200, Json::array({Json{{"ranura", 2}, {"guardada", "ayer"}, {"datos", Json::object()}},
                             Json{{"ranura", 3}, {"guardada", 5000}, {"datos", Json{{"name", 7}}}},
                             Json{{"ranura", 0}, {"guardada", 5000}, {"datos", Json::object()}},
                             Json{{"ranura", 9}, {"guardada", 5000}, {"datos", Json::object()}},
                             Json{{"ranura", 5}, {"guardada", 5000}, {"datos", state.make_character("Nube", "gatito")->to_dict()}}}));
    EXPECT_TRUE(logged("[nube] la ranura 2 de la nube no es válida: no se toca"));
    EXPECT_TRUE(calls.empty());  // nothing goes up over either
    EXPECT_EQ(synced, std::vector<int>{1});
    EXPECT_TRUE(logged("[nube] ranura 5 bajada de la nube"));
    std::vector<std::string> problems;
    ASSERT_TRUE(state.read_slot(1, problems));
    ASSERT_TRUE(state.read_slot(2, problems));
    EXPECT_EQ(state.read_slot(2, problems)->name, "Luna");
    EXPECT_FALSE(state.has_slot(0));
    bool unreadable = false;
    // Compares just the start of the line, so the detail after it is left open.
    for (const auto& l : lines) unreadable |= l.rfind("[nube] la ranura 3 de la nube no se puede leer: queda la de acá", 0) == 0;
    EXPECT_TRUE(unreadable);
}

}  // namespace
