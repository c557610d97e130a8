// Assertions and error boxes: the replaceable handler, the default box, the
// application's dialog on the GUI thread and from workers, and the error box.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

#include "AppTestSupport.h"
#include "system/Assertions.h"

namespace {

// Drives assertion reports from the raising call to the question put to the user, with a recording
// prompt in place of real boxes. Two separate switches decide whether a question appears: the
// registry's flag, which the default box obeys, and the dialog's own flag. Since handler and
// switches are global to the process, SetUp and TearDown put them into a known state around each
// test. Worker tests need the GUI thread to keep processing events, because the question is asked
// there while the worker waits.
class AssertionTest : public ::testing::Test {
protected:
    void SetUp() override {
        AssertionRegistry::Instance().SetHandler(&AssertionDialog);
        AssertionRegistry::Instance().SetShowAssertions(true);
        SetAssertionDialogShowsAssertions(true);
    }
    void TearDown() override {
        AssertionRegistry::Instance().SetHandler(nullptr);
        AssertionRegistry::Instance().SetShowAssertions(true);
        SetAssertionDialogShowsAssertions(true);
    }

    // Runs `work` on a worker thread while the GUI thread processes events.
    static void OnWorker(const std::function<void()>& work) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            // Set last, so the GUI loop keeps running until the work, including any question it
            // raised, has ended.
            done = true;
        });
        // Joining straight away would deadlock: the worker waits for an answer that only this
        // thread's event processing can deliver.
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // The worker uses locals of this function by reference, so it has to be finished before
        // they go out of scope.
        worker.join();
    }

    // As a fixture member it is in place before SetUp and goes away after TearDown, so the whole
    // test sees it.
    ScopedRecordingPrompt prompt_;
};

TEST_F(AssertionTest, DefaultBoxAsksWhetherToGoOn) {
    prompt_->answers = {UserPrompt::kYes};
    AssertionHandlerDefault("src/file.cpp", 12, "Function", nullptr);
    ASSERT_EQ(prompt_->entries.size(), 1);
    const UserPrompt::Request& request = prompt_->entries.first().request;
    EXPECT_EQ(request.title, "Assertion");
    EXPECT_EQ(request.text,
              "Assertion failed on line 12 in file src/file.cpp (function Function). Continue "
              "displaying assertions?");
    EXPECT_EQ(request.buttons, UserPrompt::kYes | UserPrompt::kNo) << "no debugger attached";
    EXPECT_EQ(request.icon, UserPrompt::Icon::kNone);

    // No turns off the registry's flag, so the call after it returns without a box and the count
    // stays at 2.
    prompt_->answers = {UserPrompt::kNo};
    AssertionHandlerDefault("f", 1, "g", nullptr);
    EXPECT_FALSE(AssertionRegistry::Instance().ShowAssertions());
    AssertionHandlerDefault("f", 2, "g", nullptr);
    EXPECT_EQ(prompt_->entries.size(), 2) << "no more boxes after No";
}

TEST_F(AssertionTest, DefaultBoxCutsOverlongTexts) {
    // The file name alone is longer than the text may be, so the message is cut to 1023 characters
    // instead of being dropped or overrunning.
    const std::string file(3000, 'x');
    AssertionHandlerDefault(file.c_str(), 1, "f", nullptr);
    ASSERT_EQ(prompt_->entries.size(), 1);
    EXPECT_EQ(prompt_->entries.first().request.text.size(), 1023);
}

TEST_F(AssertionTest, TheRegistryHandlerIsReplaceable) {
    int calls = 0;
    // Adds up line numbers instead of counting calls, so the sum is above zero once an assertion
    // has failed. The handler refers to a local of this test; TearDown removes it before another
    // test can raise anything.
    AssertionRegistry::Instance().SetHandler(
        [&calls](const char*, uint32_t line, const char*, int32_t*) { calls += line; });
    VL_ASSERT(1 + 1 == 3);
    VL_ASSERT(true);
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(prompt_->entries.isEmpty());
}

TEST_F(AssertionTest, DialogOnTheGuiThread) {
    prompt_->answers = {UserPrompt::kYes};
    // Without a result slot the dialog handles the answer itself, and Yes leaves its flag on.
    AssertionRegistry::Instance().Raise("file.cpp", 7, "Run", nullptr);
    ASSERT_EQ(prompt_->entries.size(), 1);
    const UserPrompt::Request& request = prompt_->entries.first().request;
    EXPECT_EQ(request.text, "Assertion failed on line 7 in file file.cpp (function Run).");
    EXPECT_EQ(request.informativeText, "Continue viewing failed assertions?");
    EXPECT_EQ(request.title, QCoreApplication::applicationName());
    EXPECT_EQ(request.buttons, UserPrompt::kYes | UserPrompt::kNo);
    EXPECT_EQ(request.defaultButton, UserPrompt::kYes);
    EXPECT_EQ(request.icon, UserPrompt::Icon::kWarning);
    EXPECT_EQ(request.owner, UserPrompt::Owner::kActiveWindow);
    EXPECT_TRUE(request.extraButton.isEmpty());
    EXPECT_TRUE(AssertionDialogShowsAssertions());

    // With a result slot the caller gets the answer and decides.
    prompt_->answers = {UserPrompt::kNo};
    int32_t result = 0;
    // The answer goes to the caller through the slot, so even No leaves the flag on.
    AssertionRegistry::Instance().Raise("file.cpp", 8, "Run", &result);
    EXPECT_EQ(result, UserPrompt::kNo);
    EXPECT_TRUE(AssertionDialogShowsAssertions());

    // Without one, No stops the dialogs for good, on every thread.
    AssertionRegistry::Instance().Raise("file.cpp", 9, "Run", nullptr);
    EXPECT_FALSE(AssertionDialogShowsAssertions());
    AssertionRegistry::Instance().Raise("file.cpp", 10, "Run", nullptr);
    // The flag is already off, so the worker's call returns without asking.
    OnWorker([] { AssertionRegistry::Instance().Raise("file.cpp", 11, "Run", nullptr); });
    EXPECT_EQ(prompt_->entries.size(), 3);
}

TEST_F(AssertionTest, AWorkerThreadsAssertionIsAskedOnTheGuiThreadAndTheWorkerWaits) {
    std::atomic<bool> workerResumed{false};
    prompt_->answers = {UserPrompt::kYes};
    QThread* worker = nullptr;
    OnWorker([&] {
        // Only the address is kept for the comparison. The QThread object belongs to the worker
        // and may be gone once that has been joined, so it must not be dereferenced.
        worker = QThread::currentThread();
        AssertionRegistry::Instance().Raise("worker.cpp", 21, "Task", nullptr);
        workerResumed = true;
    });
    ASSERT_EQ(prompt_->entries.size(), 1);
    // The recorded thread is the one that ran the prompt, which has to be the GUI thread because
    // widgets may not be used from another one.
    EXPECT_EQ(prompt_->entries.first().thread, QCoreApplication::instance()->thread());
    EXPECT_NE(prompt_->entries.first().thread, worker);
    EXPECT_EQ(prompt_->entries.first().request.text,
              "Assertion failed on line 21 in file worker.cpp (function Task).");
    EXPECT_TRUE(workerResumed);

    // The worker acts on No itself: no further dialog.
    prompt_->answers = {UserPrompt::kNo};
    // The flag must already be off when the worker returns, since the next worker raises at once
    // and would otherwise ask a third time.
    OnWorker([] { AssertionRegistry::Instance().Raise("worker.cpp", 22, "Task", nullptr); });
    EXPECT_FALSE(AssertionDialogShowsAssertions());
    OnWorker([] { AssertionRegistry::Instance().Raise("worker.cpp", 23, "Task", nullptr); });
    EXPECT_EQ(prompt_->entries.size(), 2);
}

TEST_F(AssertionTest, TheWorkerWaitsUntilTheUserAnswers) {
    // The prompt notes whether the worker had gone on before it answered.
    struct WaitCheckingPrompt : UserPrompt {
        std::atomic<bool>* resumed;
        bool resumedBeforeAnswer = false;
        int Ask(const Request&) override {
            // The pause gives a worker that did not wait ample time to set its flag; only then is
            // the flag read. Without it a missing wait could go unnoticed.
            QThread::msleep(100);
            resumedBeforeAnswer = resumed->load();
            return kYes;
        }
    };
    std::atomic<bool> resumed{false};
    auto* checking = new WaitCheckingPrompt();
    checking->resumed = &resumed;
    // SetPrompt takes ownership and hands back the prompt it replaces. The raw pointer stays
    // usable until the old prompt is restored, so the result is read before that.
    std::unique_ptr<UserPrompt> previous = SetPrompt(std::unique_ptr<UserPrompt>(checking));
    OnWorker([&] {
        AssertionRegistry::Instance().Raise("w.cpp", 1, "f", nullptr);
        resumed = true;
    });
    EXPECT_FALSE(checking->resumedBeforeAnswer);
    EXPECT_TRUE(resumed);
    // Destroys the checking prompt and puts the fixture's one back, so that prompt_ finds its own
    // prompt when it is torn down.
    SetPrompt(std::move(previous));
}

TEST_F(AssertionTest, ErrorBoxShowsUtf8TitleAndText) {
    // The literal is split because a hex escape takes in as many hex digits as follow: the b and e
    // of "berlauf" would become part of \x9C.
    ShowErrorBox("Velmora \xE2\x80\x94 Fehler",
                 "\xC3\x9C"
                 "berlauf \xE6\x97\xA5");
    ASSERT_EQ(prompt_->entries.size(), 1);
    const UserPrompt::Request& request = prompt_->entries.first().request;
    EXPECT_EQ(request.title, QString::fromUtf8("Velmora \xE2\x80\x94 Fehler"));
    EXPECT_EQ(request.text, QString::fromUtf8("\xC3\x9C"
                                              "berlauf \xE6\x97\xA5"));
    EXPECT_EQ(request.buttons, UserPrompt::kOk);
    EXPECT_EQ(request.icon, UserPrompt::Icon::kNone);
}

TEST(Utf8ToWide, ConvertsAndReplacesBadBytes) {
    EXPECT_TRUE(Utf8ToWide("").empty());
    // The two bytes C3 A9 become the one unit U+00E9.
    EXPECT_EQ(Utf8ToWide("a\xC3\xA9"), std::u16string(u"a\u00e9"));
    // A byte that is not UTF-8 turns into U+FFFD and the b after it survives, so one bad byte does
    // not cost the rest of the text.
    EXPECT_EQ(Utf8ToWide("\xFF"
                         "b"),
              std::u16string(u"\ufffdb"));
}

TEST(StandardErrorPrompt, AnswersWithoutWaiting) {
    UserPrompt::Request request;
    request.buttons = UserPrompt::kYes | UserPrompt::kNo;
    // With no default set, Yes wins over No. An explicit default takes precedence over that in the
    // next case.
    EXPECT_EQ(StandardErrorPrompt::UnattendedAnswer(request), UserPrompt::kYes);
    request.defaultButton = UserPrompt::kNo;
    EXPECT_EQ(StandardErrorPrompt::UnattendedAnswer(request), UserPrompt::kNo);
    // Resets the default button too, so the last two cases really have none: a plain request
    // answers Ok, and a request offering only Cancel answers Cancel.
    request = {};
    EXPECT_EQ(StandardErrorPrompt::UnattendedAnswer(request), UserPrompt::kOk);
    request.buttons = UserPrompt::kCancel;
    EXPECT_EQ(StandardErrorPrompt::UnattendedAnswer(request), UserPrompt::kCancel);
}

}  // namespace
