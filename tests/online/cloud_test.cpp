// Cloud saves between computers of one account, against the server.
#include <fstream>

#include "online_fixture.h"

namespace virla::online_test {
namespace {

// Plays several devices of one or two accounts against the server, then compares the server's rows
// with each device's slots, backups and remembered pairs. Slots count from 0 on a device but from
// 1 in the server's rows and the log, so slot 0 is row 1. A login runs a sync, and each finished
// sync adds to `synced` the number of slots it brought down. After a bare save, sync or deletion
// the tests call settle() before they read results.
class Cloud : public OnlineServerTest {
protected:
    void SetUp() override {
        OnlineServerTest::SetUp();
        // A fatal failure in the base SetUp ends only that function, so without this check the
        // accounts would be added to a fixture that isn't ready.
        if (HasFatalFailure()) return;
        ana = add_account("ana@virla.test", "clave-secreta");
        bea = add_account("bea@virla.test", "clave-secreta");
    }
    std::string ana, bea;
};

TEST_F(Cloud, ASlotMadeOnOneComputerComesDownOnAnother) {
    auto home = device();
    home->make_slot(0, "Miso", 1000);
    ASSERT_EQ(home->login("ana@virla.test"), "");
    // The sync ran but only sent a copy up, which counts as 0.
    EXPECT_EQ(home->synced, std::vector<int>{0});
    EXPECT_EQ(cloud_rows(ana), (std::map<int, std::pair<std::string, int64_t>>{{1, {"Miso", 1000}}}));

    auto laptop = device();
    ASSERT_EQ(laptop->login("ana@virla.test"), "");
    EXPECT_EQ(laptop->synced, std::vector<int>{1});
    EXPECT_EQ(laptop->slot_name(0), "Miso");
    EXPECT_EQ(laptop->backup_name(0), "");  // nothing was there to keep
    // The next sync finds both sides as they were seen.
    laptop->cloud.sync();
    laptop->settle();
    EXPECT_EQ(laptop->synced, (std::vector<int>{1, 0}));
    EXPECT_EQ(cloud_rows(ana), (std::map<int, std::pair<std::string, int64_t>>{{1, {"Miso", 1000}}}));
}

TEST_F(Cloud, AccountsSeeOnlyTheirOwnCopies) {
    auto home = device();
    home->make_slot(0, "Miso", 1000);
    ASSERT_EQ(home->login("ana@virla.test"), "");
    auto other = device();
    other->make_slot(2, "Tizón", 1200);
    ASSERT_EQ(other->login("bea@virla.test"), "");
    EXPECT_EQ(other->synced, std::vector<int>{0});
    EXPECT_EQ(other->slot_name(0), "");
    // Bea deleting her slot 1 leaves Ana's slot 1 alone.
    other->state.delete_slot(0);
    // Slot 0 is empty on this device and Bea has only row 3, so a deletion that went by row number
    // alone would hit Ana's row 1.
    other->cloud.forget(0);
    other->settle();
    EXPECT_EQ(cloud_rows(ana), (std::map<int, std::pair<std::string, int64_t>>{{1, {"Miso", 1000}}}));
    EXPECT_EQ(cloud_rows(bea), (std::map<int, std::pair<std::string, int64_t>>{{3, {"Tizón", 1200}}}));
    // One computer keeps each account's pairs apart.
    ASSERT_EQ(home->login("bea@virla.test"), "");
    // Miso has no pair under Bea, so it goes up as her row 1 while Tizón comes down: one slot
    // brought down, two pairs known.
    EXPECT_EQ(home->synced, (std::vector<int>{0, 1}));
    EXPECT_EQ(home->slot_name(2), "Tizón");
    EXPECT_EQ(home->cloud.read_known(ana).size(), 1u);
    EXPECT_EQ(home->cloud.read_known(bea).size(), 2u);
}

TEST_F(Cloud, ACopySavedElsewhereSinceTheLastSyncSurvivesAsTheBackup) {
    auto home = device();
    home->make_slot(0, "Miso", 1000);
    ASSERT_EQ(home->login("ana@virla.test"), "");
    auto laptop = device();
    ASSERT_EQ(laptop->login("ana@virla.test"), "");
    ASSERT_EQ(laptop->slot_name(0), "Miso");
    // The laptop plays on and saves; then the home computer saves its own older line.
    laptop->make_slot(0, "Miso del portátil");
    laptop->settle();
    ASSERT_EQ(cloud_rows(ana)[1].first, "Miso del portátil");
    // Home still remembers the pair from its first upload, so this save finds that row 1 has moved
    // on. It wins the row, and the laptop's copy becomes home's backup.
    home->make_slot(0, "Miso de casa");
    home->settle();
    EXPECT_EQ(cloud_rows(ana)[1].first, "Miso de casa");
    EXPECT_EQ(home->backup_name(0), "Miso del portátil");
    EXPECT_EQ(count_lines("[nube] ranura 1 cambió en otro lado"), 1);
}

TEST_F(Cloud, InASyncWhereBothSidesChangedTheLoserIsTheBackup) {
    auto home = device();
    home->make_slot(0, "Miso", 1000);
    ASSERT_EQ(home->login("ana@virla.test"), "");
    auto laptop = device();
    laptop->make_slot(0, "Otro Miso", 2000);
    ASSERT_EQ(laptop->login("ana@virla.test"), "");
    // No pair was known on the laptop: both changed, the newer local copy goes up.
    EXPECT_EQ(cloud_rows(ana)[1], (std::pair<std::string, int64_t>{"Otro Miso", 2000}));
    EXPECT_EQ(laptop->backup_name(0), "Miso");
    // And on the home computer the newer cloud copy comes down over the older one.
    home->cloud.sync();
    home->settle();
    EXPECT_EQ(home->slot_name(0), "Otro Miso");
    EXPECT_EQ(home->backup_name(0), "Miso");
}

TEST_F(Cloud, ADamagedSlotIsRestoredAndThePlayedOneIsNeverReplaced) {
    auto home = device();
    home->make_slot(0, "Miso", 1000);
    home->make_slot(1, "Tizón", 1000);
    ASSERT_EQ(home->login("ana@virla.test"), "");
    auto laptop = device();
    // By time alone 3000 would beat the cloud's 1000, but a file that can't be read doesn't
    // compete.
    laptop->make_slot(0, "Roto", 3000);
    {
        // The inner scope closes the stream, so the broken text is on disk before the login reads
        // the slot.
        std::ofstream broken(laptop->state.slot_path(0), std::ios::trunc);
        broken << "{ sin cerrar";
    }
    laptop->make_slot(1, "En juego", 500);
    // Time alone would bring Tizón (1000) down over this copy (500). Being played keeps the slot,
    // and the cloud copy goes to the backup instead.
    laptop->state.slot = 1;
    laptop->state.playing = true;
    ASSERT_EQ(laptop->login("ana@virla.test"), "");
    EXPECT_EQ(laptop->slot_name(0), "Miso");
    EXPECT_EQ(laptop->slot_name(1), "En juego");
    EXPECT_EQ(laptop->backup_name(1), "Tizón");
    // Only the restored slot counts; a copy put in the backup doesn't.
    EXPECT_EQ(laptop->synced, std::vector<int>{1});
}

TEST_F(Cloud, ADeletedSlotStaysDeletedEvenWithItsUploadOnItsWay) {
    auto home = device();
    ASSERT_EQ(home->login("ana@virla.test"), "");
    home->make_slot(0, "Miso");  // its upload starts now
    // Makes sure the deletion below really meets an upload under way.
    ASSERT_TRUE(home->cloud.uploading(0));
    home->make_slot(0, "Miso otra vez");  // and one more waits for it
    ASSERT_TRUE(home->state.delete_slot(0));
    home->settle();
    EXPECT_TRUE(cloud_rows(ana).empty());
    EXPECT_TRUE(home->cloud.read_known(ana).empty());
    auto laptop = device();
    ASSERT_EQ(laptop->login("ana@virla.test"), "");
    EXPECT_EQ(laptop->synced, std::vector<int>{0});
    EXPECT_EQ(laptop->slot_name(0), "");
}

TEST_F(Cloud, SavesDuringOneUploadGiveExactlyOneMore) {
    auto home = device();
    ASSERT_EQ(home->login("ana@virla.test"), "");
    // Drops the lines logged during the login, so that only the uploads below are counted.
    lines.clear();
    home->make_slot(0, "Miso");
    // No settle() comes before these calls, so all three land during the first upload and share
    // one follow-up: 1 + 1 = 2 uploads, not 4.
    for (int i = 0; i < 3; ++i) home->cloud.upload(0);
    home->settle();
    EXPECT_EQ(count_lines("[nube] ranura 1 subida"), 2);
}

TEST_F(Cloud, SignedOutNothingIsSentOrWritten) {
    auto home = device();
    home->make_slot(0, "Miso", 1000);
    home->cloud.upload(0);
    home->cloud.forget(0);
    home->cloud.sync();
    EXPECT_FALSE(home->cloud.syncing());
    EXPECT_FALSE(home->cloud.uploading(0));
    EXPECT_FALSE(fs::exists(home->known_file()));
    EXPECT_TRUE(cloud_rows(ana).empty());
}

}  // namespace
}  // namespace virla::online_test
