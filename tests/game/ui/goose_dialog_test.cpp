// The goose's question: every answer gets the same joke and one `answered` after the
// reply's wait; closing first reports `closed` only.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/rich_text.h"
#include "game/ui/goose_dialog.h"
#include "windows_fixture.h"

namespace virla {
namespace {

// Adds a dialog to the scene for each question and counts its two signals, so a test can tell an
// answered question from one closed early. Time passes in simulated frames, so waiting out a reply
// costs no real time.
class GooseDialogTest : public test::WindowsFixture {
protected:
    GooseDialog* make(int question) {
        // Zeroed for each dialog, so a loop that makes several counts each one from nothing.
        answered = closed = 0;
        auto* d = scene->add_child(std::make_unique<GooseDialog>());
        d->answered.connect([this] { ++answered; });
        d->closed.connect([this] { ++closed; });
        frame();
        d->ask(question);
        return d;
    }
    void run(double seconds) {
        // The number of steps rounds up: 0.25 s runs three frames of 0.1.
        for (double t = 0.0; t < seconds; t += 0.1) frame(0.1);
    }
    int answered = 0;
    int closed = 0;
};

TEST_F(GooseDialogTest, EveryAnswerGetsTheSameReplyAndOneAnsweredLater) {
    for (int answer = 0; answer < 3; ++answer) {
        GooseDialog* d = make(2);
        ASSERT_EQ(d->answer_buttons().size(), 3u);
        click(d->answer_buttons()[static_cast<std::size_t>(answer)]);
        EXPECT_EQ(strip_rich_tags(d->text()->text()), GooseDialog::QUESTIONS[2].reply) << answer;
        // The two runs lie on either side of the wait: 0.3 s before its end nothing may be
        // reported, and 0.6 s more carries well past it, wider than one step of rounding.
        run(GooseDialog::REPLY_SECONDS - 0.3);
        EXPECT_EQ(answered, 0) << answer;
        run(0.6);
        EXPECT_EQ(answered, 1) << answer;
        EXPECT_EQ(closed, 0) << answer;
        tree.flush_deferred();
        EXPECT_EQ(scene->find_child("GooseDialog"), nullptr) << answer;
    }
}

TEST_F(GooseDialogTest, EscDuringTheReplyClosesWithoutAnAnswer) {
    GooseDialog* d = make(0);
    d->answer(1);
    esc();
    // Runs past the whole wait, so a reply timer that survived the closing would show up as an
    // answer.
    run(GooseDialog::REPLY_SECONDS + 1.0);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(answered, 0);
}

TEST_F(GooseDialogTest, AskingAgainReplacesTheQuestionAndItsButtons) {
    GooseDialog* d = make(0);
    d->ask(4);
    tree.flush_deferred();
    EXPECT_EQ(d->question(), 4);
    EXPECT_EQ(d->text()->text(), GooseDialog::QUESTIONS[4].text);
    // Three and not six: the first question's buttons must be gone, not just joined by the new
    // ones.
    ASSERT_EQ(d->answer_buttons().size(), 3u);
    EXPECT_EQ(d->answer_buttons()[0]->text(), GooseDialog::QUESTIONS[4].answers[0]);
    EXPECT_EQ(cues.back(), "click");
    d->ask();
    EXPECT_GE(d->question(), 0);
    EXPECT_LT(d->question(), 6);
    EXPECT_EQ(d->title()->title_label()->text(), "Ganso Loco");
}

}  // namespace
}  // namespace virla
