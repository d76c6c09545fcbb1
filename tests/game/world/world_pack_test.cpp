// The world package: its two readers, and the whole fetch (info file, download
// with progress, checksum, cache, mount) against a loopback server.
#include <gtest/gtest.h>

#include <filesystem>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "core/util/log.h"
#include "engine/io/files.h"
#include "engine/net/test_http_server.h"
#include "engine/scene/scene_tree.h"
#include "game/world/pack_reader.h"
#include "engine/io/atomic_file.h"
#include "game/world/world_pack.h"
#include "support/temp_dir.h"

namespace virla {
namespace {

using testing::ReceivedRequest;
using testing::Reply;
using testing::TestHttpServer;

// Builds a one-entry package by hand: the mark, the entry count, a two-byte path length, the path,
// an eight-byte size and the data. `announced` is written as given and not compared with the data,
// which lets a test claim 2^40 bytes and deliver two. The high length byte is fixed at zero, so
// the path must stay under 256 bytes.
std::string entry_bytes(const std::string& path, const std::string& data, std::uint64_t announced) {
    std::string s = "VPK1";
    // The explicit length keeps the three zero bytes; without it the string would end after the
    // first byte.
    s += std::string("\x01\x00\x00\x00", 4);
    s.push_back(static_cast<char>(path.size()));
    s.push_back('\0');
    s += path;
    // Lowest byte first: 1 << 40 becomes five zero bytes, a 1 and two more zeros.
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((announced >> (8 * i)) & 0xff));
    return s + data;
}

TEST(PackReader, InfoFileLines) {
    struct Case {
        std::string text;
        bool ok;
        std::uint64_t size;
        std::string md5;
    } cases[] = {
        {"1234 0123456789ABCDEF0123456789abcdef\n", true, 1234, "0123456789abcdef0123456789abcdef"},
        {"  77\r\n", true, 77, ""},
        {"1073741824", true, 1ull << 30, ""},  // the cap itself
        {"1073741825 ", false, 0, ""},         // above the cap, refused before anything is made
        {"99999999999999999999999999", false, 0, ""},
        {"0", false, 0, ""},
        {"", false, 0, ""},
        {"abc 0123", false, 0, ""},
        {"12 nothex", false, 0, ""},
        {"12 0123456789abcdef0123456789abcdef\n13", false, 0, ""},
        {std::string(300, '1'), false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        PackInfo info;
        // parse_info answers with an error text, so empty means accepted. A refused line must also
        // leave size 0 and no md5, which the table spells out for each such case.
        EXPECT_EQ(PackReader::parse_info(c.text, &info).empty(), c.ok);
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(info.md5, c.md5);
    }
    EXPECT_EQ(PackReader::md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(PackReader, PackagesHoldDataFilesUnderSafePathsOnly) {
    // The good set covers an upper-case extension and data that starts with a zero byte, so
    // neither may be lost on the way through write and read.
    const std::map<std::string, std::string> good = {{"scenes/world/region_01.scene", "{}"},
                                                     {"assets/art/Tree.PNG", std::string("\0\1\2", 3)},
                                                     {"assets/game/shaders/water.glsl", "#vertex\n"}};
    std::map<std::string, std::string> out;
    EXPECT_EQ(PackReader::read(PackReader::write(good), &out), "");
    EXPECT_EQ(out, good);
    struct Case {
        std::string name, bytes;
    } bad[] = {
        {"parent", PackReader::write({{"../save.json", "{}"}})},
        {"inner parent", PackReader::write({{"assets/../../x.png", ""}})},
        {"absolute", PackReader::write({{"/etc/x.json", ""}})},
        {"backslash", PackReader::write({{"assets\\x.png", ""}})},
        {"drive", PackReader::write({{"C:x.png", ""}})},
        {"empty part", PackReader::write({{"assets//x.png", ""}})},
        {"code", PackReader::write({{"lib/world.so", ""}})},
        {"script", PackReader::write({{"scenes/world/region_01.lua", ""}})},
        {"no extension", PackReader::write({{"assets/x", ""}})},
        {"size beyond the bytes", entry_bytes("a.json", "{}", 1ull << 40)},
        {"size beyond the cap", entry_bytes("a.json", "{}", ~0ull)},
        {"trailing bytes", PackReader::write(good) + "x"},
        {"cut short", PackReader::write(good).substr(0, 20)},
        {"not a package", "PK\3\4 zip"},
        {"too many entries", std::string("VPK1\xff\xff\xff\xff", 8)},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // `out` still holds the good package when the first bad case runs, so the check for empty
        // also proves that a refusal clears old contents.
        EXPECT_NE(PackReader::read(c.bytes, &out), "");
        EXPECT_TRUE(out.empty());
    }
}

// --- The fetch ---

class PackFetch : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps a proxy set in the environment from taking the requests meant for the loopback
        // server.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        log::set_sink([this](log::Level, const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines.push_back(line);
        });
        pack = PackReader::write({{"scenes/world/region_01.scene", "{\"objects\": []}"}, {"assets/a.png", "png"}});
        // Size and checksum come from the package itself, so the two agree unless a test replaces
        // one of them.
        info = std::to_string(pack.size()) + " " + PackReader::md5_hex(pack) + "\n";
        // With the world marked as mounted fetch() returns null and there would be nothing to
        // test. TearDown sets the mark again for the tests that follow.
        WorldPack::set_mounted(false);
        WorldPack::reset();
        WorldPack::cache_dir = cache.str();
        menu = tree.root()->make_child<Node>("Menu");
    }
    void TearDown() override {
        // The downloader goes first, while the tree, the server and the log sink it may still use
        // exist.
        if (WorldPack* w = WorldPack::downloader()) w->free_now();
        WorldPack::reset();
        WorldPack::set_mounted(true);
        WorldPack::base_url.clear();
        WorldPack::cache_dir.clear();
        log::set_sink(nullptr);
    }
    // A server for "/web/mundo.txt" and "/web/mundo.pck"; `body` picks the package
    // bytes of the n-th package request (from 1).
    void serve(std::function<std::string(int)> body, int pck_status = 200) {
        // The handler outlives this call, so it holds its own copies of `body` and `pck_status`;
        // `info` and the counters are reached through the fixture.
        server = std::make_unique<TestHttpServer>([this, body, pck_status](const ReceivedRequest& r) {
            Reply reply;
            if (r.path == "/web/mundo.txt") {
                ++info_requests;
                // Requests are answered on the server's side while the test's thread may assign a
                // new `info`, hence the lock.
                std::lock_guard<std::mutex> lock(mutex_);
                reply.body = info;
            } else if (r.path == "/web/mundo.pck") {
                // The number is taken from the increment itself, so each request gets its own n
                // even if another arrives meanwhile.
                const int n = ++pck_requests;
                reply.status = pck_status;
                reply.body = body(n);
            } else {
                reply.status = 404;
            }
            return reply;
        });
        // Set anew for each server, so that later fetches go to the one just started.
        WorldPack::base_url = server->url("/web/");
    }
    // Starts a fetch and runs frames of 1/60 s until it finished (or 20 s passed).
    WorldPack* fetch_and_wait() {
        WorldPack* w = WorldPack::fetch(menu);
        if (!w) return nullptr;
        // A repeated fetch can return the same downloader. Connecting twice would record each
        // result twice, so the signals are connected once per downloader.
        if (listening_ != w) {
            listening_ = w;
            w->finished.connect([this](bool ok) { results.push_back(ok); });
            w->progressed.connect([this](std::int64_t d, std::int64_t t) { progress.emplace_back(d, t); });
        }
        // Results of earlier fetches stay in the list; only one added from here on ends the wait.
        const size_t before = results.size();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (results.size() == before && std::chrono::steady_clock::now() < until) {
            // Each pass advances the tree by 1/60 s but sleeps about 1 ms, which gives the
            // transfer real time to move. The 20 s limit is real time, not tree time.
            tree.frame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_GT(results.size(), before) << "the fetch never finished";
        if (results.size() == before)
            for (const auto& l : lines) ADD_FAILURE() << l;
        return w;
    }
    // Ends this run's downloader and forgets the mounted package (a later run).
    void forget() {
        // Needs a downloader to exist, so it is called after a fetch that made one. The cached
        // files stay on disk, which is what makes the next fetch a later run and not a first one.
        WorldPack::downloader()->free_now();
        // A new downloader could get the old one's address; without this it would look already
        // connected and its results would be lost.
        listening_ = nullptr;
        WorldPack::reset();
    }
    // Counts the lines that contain `part`, not its occurrences, so one line adds at most 1.
    int count_lines(const std::string& part) {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // Gives "" when no cached file can be read.
    std::string cached() const {
        std::string s;
        read_text_file(WorldPack::local_path(), &s);
        return s;
    }

    // Guards `lines` and `info`, which the log sink and the server's handler touch besides the
    // test.
    std::mutex mutex_;
    std::vector<std::string> lines;
    test_support::TempDir cache{"world_pack"};
    std::string pack, info;
    std::unique_ptr<TestHttpServer> server;
    // Counted in the server's handler and read by the test without the mutex, so they are atomic.
    std::atomic<int> info_requests{0}, pck_requests{0};
    SceneTree tree;
    Node* menu = nullptr;
    std::vector<bool> results;
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    // The downloader whose signals are connected; kept for comparison and not owned.
    WorldPack* listening_ = nullptr;
};

TEST_F(PackFetch, ADesktopBuildWithTheWorldNeverMakesADownloader) {
    WorldPack::set_mounted(true);
    EXPECT_EQ(WorldPack::fetch(menu), nullptr);
    EXPECT_EQ(WorldPack::downloader(), nullptr);
}

TEST_F(PackFetch, RoundTripDownloadsChecksCachesAndMounts) {
    serve([this](int) { return pack; });
    EXPECT_FALSE(WorldPack::available());
    fetch_and_wait();
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_TRUE(WorldPack::available());
    ASSERT_FALSE(progress.empty());
    const auto total = static_cast<std::int64_t>(pack.size());
    // Progress opens with 0 of the full size, so a bar can be drawn before any byte arrives, and
    // closes with the full size on both sides.
    EXPECT_EQ(progress.front().first, 0);
    EXPECT_EQ(progress.front().second, total);
    EXPECT_EQ(progress.back().first, total);
    EXPECT_EQ(progress.back().second, total);
    EXPECT_EQ(cached(), pack);
    std::string md5;
    ASSERT_TRUE(read_text_file(WorldPack::local_path() + ".md5", &md5));
    EXPECT_EQ(md5, PackReader::md5_hex(pack));
    std::string scene;
    EXPECT_TRUE(WorldPack::read("res://scenes/world/region_01.scene", &scene));
    EXPECT_TRUE(Resources::exists("assets/a.png"));
    EXPECT_EQ(count_lines("[mundo] listo"), 1);

    // A later run finds the same package in the cache and downloads nothing.
    forget();
    fetch_and_wait();
    EXPECT_EQ(results, (std::vector<bool>{true, true}));
    // The info file is asked for twice because its checksum decides whether the cached copy still
    // counts; the package itself was sent once.
    EXPECT_EQ(pck_requests.load(), 1);
    EXPECT_EQ(info_requests.load(), 2);
}

TEST_F(PackFetch, ADamagedDownloadIsNotMountedAndIsFetchedAgain) {
    serve([this](int n) {
        std::string b = pack;
        // XOR with a nonzero value always changes the byte while the length stays the same, so
        // only the checksum can notice. The second request gets the intact bytes.
        if (n == 1) b[b.size() - 3] ^= 0x55;
        return b;
    });
    fetch_and_wait();
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(pck_requests.load(), 2);
    EXPECT_EQ(count_lines("[mundo] no llegó (llegó distinto); otra vez (1)"), 1);
    EXPECT_EQ(cached(), pack);
}

TEST_F(PackFetch, ThreeFailedAttemptsFinishOnceAndALaterFetchStartsAfresh) {
    struct Case {
        std::string name;
        std::function<std::string(int)> body;
        int status;
        std::string reason;
    };
    // One case for each way an attempt can fail: right size but wrong bytes, too many bytes, too
    // few, and a refused request whose body would have been fine.
    std::vector<Case> cases = {
        {"always damaged", [this](int) { return std::string(pack.size(), 'x'); }, 200, "llegó distinto"},
        {"more than announced", [this](int) { return pack + "extra"; }, 200, "más grande de lo que dice mundo.txt"},
        {"fewer than announced", [this](int) { return pack.substr(0, 10); }, 200, "llegaron 10 bytes de"},
        {"server error", [this](int) { return pack; }, 500, "código 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        // The fixture lives through all the cases, so counts and log lines start from zero for
        // each one.
        pck_requests = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines.clear();
        }
        serve(c.body, c.status);
        WorldPack* w = fetch_and_wait();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_EQ(w->attempts(), 3);
        EXPECT_FALSE(w->busy());
        EXPECT_EQ(pck_requests.load(), 3);
        // The reason is logged for every attempt, while the closing message and the finished
        // signal come once for all three.
        EXPECT_EQ(count_lines(c.reason), 3);
        EXPECT_EQ(count_lines("[mundo] no se pudo bajar mundo.pck"), 1);
        EXPECT_FALSE(WorldPack::available());
        // The next fetch starts three fresh attempts with the same downloader.
        EXPECT_EQ(WorldPack::fetch(menu), w);
        // Read before any frame runs: the first attempt is counted as soon as fetch() returns.
        // fetch_and_wait() then calls fetch() again during that run, and the count must still end
        // at 3.
        EXPECT_EQ(w->attempts(), 1);
        fetch_and_wait();
        EXPECT_EQ(w->attempts(), 3);
        // The downloader is freed before its server is stopped, and the next case gets a new one.
        forget();
        server.reset();
    }
}

TEST_F(PackFetch, APackageWithoutTheRegionIsNotLoaded) {
    const std::string other = PackReader::write({{"scenes/other.scene", "{}"}, {"assets/b.png", "png"}});
    // The info line matches this package, so size and checksum pass and only the missing region
    // can refuse it.
    info = std::to_string(other.size()) + " " + PackReader::md5_hex(other);
    serve([other](int) { return other; });
    fetch_and_wait();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(count_lines("se abrió pero no trae la región"), 3);
    EXPECT_FALSE(WorldPack::available());
    // Nothing of it is mounted, and it is not kept.
    std::string bytes;
    EXPECT_FALSE(WorldPack::read("assets/b.png", &bytes));
    EXPECT_FALSE(Resources::exists("assets/b.png"));
    EXPECT_FALSE(file_exists(WorldPack::local_path()));
    EXPECT_FALSE(file_exists(WorldPack::local_path() + ".md5"));
}

// A package is written under the game's root (as the web build's loaders need) only once it
// passed every check: a damaged or regionless one leaves the shipped files as they were and no
// trace anywhere; a sound one is written there.
TEST_F(PackFetch, OnlyAPackageThatPassedItsChecksTouchesTheGamesFiles) {
    test_support::TempDir game{"world_pack_root"};
    const std::string shipped = game.str() + "/data/items.json";
    std::filesystem::create_directories(game.str() + "/data");
    ASSERT_EQ(write_file_atomic(shipped, "shipped"), "");
    // The root and the unpack switch belong to the whole process. Both are put back at the end so
    // that later tests see the real game files.
    const std::string old_root = Resources::root();
    Resources::set_root(game.str());
    WorldPack::unpack_to_root = true;
    const std::string sound = pack;
    // Well formed and with the region inside, so it would be accepted on its own. It is four bytes
    // longer than the sound package (15 + 4 against 12 + 3 for the second entry's path and data),
    // so it does not fit what was announced.
    const std::string damaged_twin = [&] {
        std::string b = PackReader::write({{"scenes/world/region_01.scene", "{\"objects\": []}"}, {"data/items.json", "evil"}});
        return b;
    }();
    // Announced truthfully in its case, so it gets as far as the region check.
    const std::string regionless = PackReader::write({{"data/items.json", "evil"}});
    struct Case {
        std::string name, announced, sent;
        bool ok;
    } cases[] = {
        {"sent something else than announced", sound, damaged_twin, false},
        {"without the region", regionless, regionless, false},
        {"sound", sound, sound, true},
    };
    // The sound package comes last because it leaves the region file under the root, where the
    // refused cases must find none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            info = std::to_string(c.announced.size()) + " " + PackReader::md5_hex(c.announced);
        }
        const std::string sent = c.sent;
        serve([sent](int) { return sent; });
        fetch_and_wait();
        EXPECT_EQ(results, std::vector<bool>{c.ok});
        std::string now;
        ASSERT_TRUE(read_text_file(shipped, &now));
        // Holds for the sound package too, since it carries no data/items.json.
        EXPECT_EQ(now, "shipped");
        EXPECT_EQ(file_exists(game.str() + "/scenes/world/region_01.scene"), c.ok);
        EXPECT_EQ(file_exists(WorldPack::local_path()), c.ok);
        EXPECT_EQ(file_exists(WorldPack::local_path() + ".md5"), c.ok);
        std::string bytes;
        // The read may fail or give the shipped text; only the refused package's bytes would be
        // wrong.
        EXPECT_FALSE(WorldPack::read("data/items.json", &bytes) && bytes == "evil");
        forget();
        server.reset();
    }
    WorldPack::unpack_to_root = false;
    Resources::set_root(old_root);
}

TEST_F(PackFetch, AnInfoFileWithoutMd5AlwaysDownloadsAndNeverChecks) {
    info = std::to_string(pack.size());
    serve([this](int) { return pack; });
    fetch_and_wait();
    EXPECT_EQ(results, std::vector<bool>{true});
    // With no checksum announced, none is stored beside the package.
    EXPECT_FALSE(file_exists(WorldPack::local_path() + ".md5"));
    forget();
    fetch_and_wait();
    // A cached copy cannot be compared with anything, so the later run downloads the package
    // again.
    EXPECT_EQ(pck_requests.load(), 2);
}

// No server is started and base_url stays empty, so each of the three attempts fails at opening a
// package file, not at a download.
TEST_F(PackFetch, WithoutAnAddressTheLaunchArgumentNamesTheFile) {
    fetch_and_wait();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(count_lines("no se pudo abrir el paquete"), 3);
}

}  // namespace
}  // namespace virla
