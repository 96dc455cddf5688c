/*
 * Runs real windows and checks what their threads do to the views: pulses, attaching and teardown,
 * mouse-downs, redraws, and what the host reports of windows, views and pixels. Test views record
 * each call on the window's thread, and the test thread reads the records through a mutex, an
 * atomic or a mailbox. Input goes in through InterfaceHost by window id, and the tests wait for an
 * event or a record before they assert. A WindowEvents is created before the window is shown, so
 * that no event is missed.
 */
#include "InterfaceTestSupport.h"
#include "RunProcess.h"

#include <AppDefs.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace interface_test;
using InterfaceHost::WindowEvent;

// Edges are inclusive, so the default frame is 100 by 50 pixels. The window comes back hidden, and
// the caller has to show it and end it.
BWindow* NewWindow(BRect frame = BRect(100, 200, 199, 249))
{
	return new BWindow(frame, "test", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0);
}

// Counts pulses on the window's thread while the test thread waits and reads; fLock guards both
// fields.
class PulseCounter : public BView {
public:
	PulseCounter(const char* name, uint32 flags) : BView(BRect(0, 0, 9, 9), name, B_FOLLOW_NONE, flags) {}

	void Pulse() override
	{
		std::lock_guard<std::mutex> guard(fLock);
		// Once false it stays false, so a single pulse on a wrong thread is still seen at the end.
		fOnWindowThread = fOnWindowThread && find_thread(nullptr) == Window()->Thread();
		fCount++;
		fChanged.notify_all();
	}

	// Returns at once if the count has already been reached, and false if kDeadline passes first.
	bool WaitFor(int32 count)
	{
		std::unique_lock<std::mutex> guard(fLock);
		return fChanged.wait_for(guard, kDeadline, [&] { return fCount >= count; });
	}
	int32 Count()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fCount;
	}
	bool OnWindowThread()
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fOnWindowThread;
	}

private:
	std::mutex fLock;
	std::condition_variable fChanged;
	int32 fCount = 0;
	// Starts true, so it proves something only after at least one pulse; the test waits for five
	// before asking.
	bool fOnWindowThread = true;
};

TEST(WindowTest, PulsesReachOnlyTheViewsThatAskOnTheWindowsThread)
{
	constexpr bigtime_t kRate = 20000;
	BWindow* window = NewWindow();
	EXPECT_EQ(window->PulseRate(), 500000) << "the platform's default";
	auto* asks = new PulseCounter("asks", B_WILL_DRAW | B_PULSE_NEEDED);
	auto* silent = new PulseCounter("silent", B_WILL_DRAW);
	// Sits under a view that does not ask, to show that a parent without the flag does not cut off
	// its children.
	auto* nested = new PulseCounter("nested", B_PULSE_NEEDED);
	window->AddChild(asks);
	window->AddChild(silent);
	silent->AddChild(nested);
	window->SetPulseRate(kRate);
	// Taken before Show, so the elapsed time covers every pulse that is counted.
	auto start = std::chrono::steady_clock::now();
	window->Show();

	ASSERT_TRUE(asks->WaitFor(5));
	ASSERT_TRUE(nested->WaitFor(5));
	// Holding the lock keeps the window's thread from pulsing, so the clock and the counts read
	// below belong together.
	ASSERT_TRUE(window->Lock());
	auto elapsed = std::chrono::steady_clock::now() - start;
	int32 seen = asks->Count();
	EXPECT_EQ(silent->Count(), 0);
	EXPECT_TRUE(asks->OnWindowThread());
	// Pulses never come faster than the rate.
	auto intervals = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() / kRate;
	// The extra one allows for a pulse at the very start: 110 ms at 20 ms a pulse is 5 whole
	// intervals, so at most 6 pulses.
	EXPECT_LE(seen, intervals + 1);

	// A view that stops asking gets no more pulses.
	asks->SetFlags(B_WILL_DRAW);
	int32 frozen = asks->Count();
	// Three more pulses of the nested view show that the window kept pulsing while the other count
	// stood still.
	int32 target = nested->Count() + 3;
	// The wait below needs the window's thread to run, so the lock must go first.
	window->Unlock();
	ASSERT_TRUE(nested->WaitFor(target));
	EXPECT_EQ(asks->Count(), frozen);
	Close(window);
}

// Ordered log that the views write and the test reads, under one lock. It must outlive the views,
// whose destructors still add to it.
struct Lifecycle {
	std::mutex lock;
	std::vector<std::string> events;
	void Add(std::string event)
	{
		std::lock_guard<std::mutex> guard(lock);
		events.push_back(std::move(event));
	}
};

class TrackedView : public BView {
public:
	TrackedView(const char* name, Lifecycle* log)
	    : BView(BRect(0, 0, 9, 9), name, B_FOLLOW_NONE, 0), fLog(log)
	{
	}
	// Runs before BView's own destructor, so Name() is still valid here.
	~TrackedView() override { fLog->Add(std::string("destroyed ") + Name()); }
	void AttachedToWindow() override { fLog->Add(std::string("attached ") + Name()); }
	void DetachedFromWindow() override
	{
		// The window's messenger to the view still works while it detaches.
		fLog->Add(std::string("detached ") + Name() + (Window() != nullptr ? " in window" : ""));
	}

private:
	Lifecycle* fLog;
};

TEST(WindowTest, QuittingDetachesEveryViewThenDestroysThem)
{
	Lifecycle log;
	WindowEvents events;
	BWindow* window = NewWindow();
	auto* parent = new TrackedView("parent", &log);
	window->AddChild(parent);
	parent->AddChild(new TrackedView("child", &log));
	window->Show();
	InterfaceHost::window_id id = InterfaceHost::IdOf(window);
	ASSERT_TRUE(events.WaitFor(id, WindowEvent::Shown));
	ASSERT_EQ(InterfaceHost::ShownWindows().size(), 1u);

	// The close box.
	ASSERT_EQ(InterfaceHost::PostCloseRequest(id), B_OK);
	// After this event the window and its views are gone; only the id and the log may be used.
	ASSERT_TRUE(events.WaitFor(id, WindowEvent::Quit));
	std::lock_guard<std::mutex> guard(log.lock);
	// The parent is already in the window when the child is added, so each attaches at its own
	// AddChild. Both views detach before either is destroyed, parent first in both rounds.
	EXPECT_EQ(log.events,
	          (std::vector<std::string>{"attached parent", "attached child", "detached parent in window",
	                                    "detached child in window", "destroyed parent", "destroyed child"}));
	EXPECT_EQ(InterfaceHost::PostKey(id, 'x'), B_BAD_VALUE) << "a window that has gone";
	EXPECT_TRUE(InterfaceHost::ShownWindows().empty());
}

// A program may end while one of its windows is still being torn down on the window's thread.
TEST(WindowTest, ATeardownThatOutlivesMainFindsThePlatformAlive)
{
	// Needs a process of its own, because the end of main is the thing under test.
	ProcessResult run = RunProcess({LATE_WINDOW}, {.errorsToOutput = true}, kDeadline);
	ASSERT_TRUE(run.finished) << "the program hung or a signal ended it: " << run.output;
	EXPECT_EQ(run.exitCode, 0) << run.output;
}

// Records each mouse-down with what GetMouse says during it.
struct Press {
	std::string view;
	BPoint where;
	BPoint location;
	uint32 buttons;
};

// Runs on the window's thread and passes each press to the test through the mailbox, which the
// test owns and which must outlive the view.
class PressView : public BView {
public:
	PressView(BRect frame, const char* name, Mailbox<Press>* presses)
	    : BView(frame, name, B_FOLLOW_NONE, B_WILL_DRAW), fPresses(presses)
	{
	}
	void MouseDown(BPoint where) override
	{
		Press press{Name(), where, {}, 0};
		// Asked while the press is being handled, so position and buttons can be compared with the
		// event itself.
		GetMouse(&press.location, &press.buttons, true);
		fPresses->Put(press);
	}

private:
	Mailbox<Press>* fPresses;
};

TEST(WindowTest, MouseDownReachesTheViewUnderThePointWithItsButtons)
{
	Mailbox<Press> presses;
	BWindow* window = NewWindow(BRect(100, 200, 199, 249));
	window->AddChild(new PressView(BRect(0, 0, 49, 49), "left", &presses));
	auto* right = new PressView(BRect(50, 0, 99, 49), "right", &presses);
	window->AddChild(right);
	right->AddChild(new PressView(BRect(10, 10, 19, 19), "inner", &presses));
	// Added last, so it lies on top of "left" where they overlap.
	window->AddChild(new PressView(BRect(40, 40, 59, 49), "over", &presses));
	window->Show();
	InterfaceHost::window_id id = InterfaceHost::IdOf(window);

	// Points are in window coordinates unless screen is set; local is what the view must see.
	// Window point (65, 15) less "right" at (50, 0) and "inner" at (10, 10) gives (5, 5). Screen
	// point (161, 213) less the window's corner (100, 200) is (61, 13), which becomes (1, 3) in
	// "inner".
	struct Case {
		BPoint where;
		bool screen;
		uint32 buttons;
		const char* view;
		BPoint local;
	} cases[] = {
	        {BPoint(5, 5), false, B_PRIMARY_MOUSE_BUTTON, "left", BPoint(5, 5)},
	        {BPoint(55, 5), false, B_SECONDARY_MOUSE_BUTTON, "right", BPoint(5, 5)},
	        {BPoint(65, 15), false, B_TERTIARY_MOUSE_BUTTON, "inner", BPoint(5, 5)},
	        {BPoint(45, 45), false, B_PRIMARY_MOUSE_BUTTON | B_SECONDARY_MOUSE_BUTTON, "over", BPoint(5, 5)},
	        {BPoint(161, 213), true, B_SECONDARY_MOUSE_BUTTON, "inner", BPoint(1, 3)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.view);
		ASSERT_EQ(InterfaceHost::PostMouseDown(id, c.where, c.buttons, c.screen), B_OK);
		// Taking each press before the next is posted ties every record to its own case.
		std::optional<Press> press = presses.Take();
		ASSERT_TRUE(press.has_value());
		EXPECT_EQ(press->view, c.view);
		EXPECT_EQ(press->where, c.local);
		EXPECT_EQ(press->location, c.local);
		EXPECT_EQ(press->buttons, c.buttons);
		ASSERT_EQ(InterfaceHost::PostMouseUp(id, c.where, c.screen), B_OK);
	}
	Close(window);
}

class DrawCounter : public BView {
public:
	DrawCounter() : BView(BRect(0, 0, 9, 9), "counter", B_FOLLOW_NONE, B_WILL_DRAW) {}
	void Draw(BRect) override
	{
		onWindowThread = onWindowThread && find_thread(nullptr) == Window()->Thread();
		count++;
	}
	// Atomic because the window's thread writes it while the test thread reads.
	std::atomic<int32> count{0};
	std::atomic<bool> onWindowThread{true};
};

TEST(WindowTest, InvalidateRedrawsLaterOnTheWindowsThreadAndCoalesces)
{
	WindowEvents events;
	BWindow* window = NewWindow();
	auto* view = new DrawCounter();
	window->AddChild(view);
	window->Show();
	ASSERT_TRUE(events.WaitFor(InterfaceHost::IdOf(window), WindowEvent::Shown));
	// The first draw has to be over before the count is taken, or it would be mistaken for the
	// redraw tested below.
	Sync(window);
	int32 before = view->count;
	EXPECT_GE(before, 1) << "showing draws the views";

	// With the lock held no draw can slip in between the two calls, so both land in one redraw and
	// the count rises by one, not two.
	ASSERT_TRUE(window->Lock());
	view->Invalidate();
	view->Invalidate(BRect(0, 0, 1, 1));
	EXPECT_EQ(view->count, before) << "Invalidate never draws inline";
	window->Unlock();
	Sync(window);
	EXPECT_EQ(view->count, before + 1);
	EXPECT_TRUE(view->onWindowThread);
	Close(window);
}

TEST(WindowTest, HostSeesShownWindowsAndTheirViews)
{
	WindowEvents events;
	BWindow* window = new BWindow(BRect(100, 100, 560, 200), "Prefs", B_FLOATING_WINDOW_LOOK,
	                              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE);
	auto* main = new BView(window->Bounds(), "Main View", B_FOLLOW_ALL_SIDES, 0);
	main->SetViewColor(216, 216, 216, 255);
	window->AddChild(main);
	main->AddChild(new BView(BRect(10, 10, 19, 19), "Small", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW));
	InterfaceHost::window_id id = InterfaceHost::IdOf(window);
	EXPECT_TRUE(InterfaceHost::ShownWindows().empty()) << "windows start hidden";
	EXPECT_TRUE(window->IsHidden());

	window->Show();
	ASSERT_TRUE(events.WaitFor(id, WindowEvent::Shown));
	std::vector<InterfaceHost::WindowInfo> shown = InterfaceHost::ShownWindows();
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0].title, "Prefs");
	EXPECT_EQ(shown[0].frame, BRect(100, 100, 560, 200));
	EXPECT_EQ(shown[0].look, B_FLOATING_WINDOW_LOOK);
	// B_NOT_RESIZABLE is 0x02 and B_NOT_ZOOMABLE 0x40; the literal pins their values as well as
	// the flags kept.
	EXPECT_EQ(shown[0].flags, 0x42u);

	std::vector<InterfaceHost::ViewInfo> views;
	ASSERT_EQ(InterfaceHost::GetViews(id, &views), B_OK);
	// The list holds just the two added views, parent before child, with depth counting from 0 at
	// the window's direct children.
	ASSERT_EQ(views.size(), 2u);
	EXPECT_EQ(views[0].className, "BView");
	EXPECT_EQ(views[0].name, "Main View");
	EXPECT_EQ(views[1].name, "Small");
	EXPECT_EQ(views[1].depth, 1);
	InterfaceHost::Pixels pixels = PixelsOf(window);
	// Both edges count: 560 - 100 + 1 = 461 across and 200 - 100 + 1 = 101 down.
	EXPECT_EQ(pixels.width, 461);
	EXPECT_EQ(pixels.height, 101);
	EXPECT_EQ(pixels.At(5, 5), make_color(216, 216, 216)) << "the view colour fills the view";
	// This point lies in "Small", which set no colour of its own: it shows white and does not take
	// on its parent's grey.
	EXPECT_EQ(pixels.At(12, 12), make_color(255, 255, 255));

	window->Lock();
	window->Hide();
	window->Unlock();
	ASSERT_TRUE(events.WaitFor(id, WindowEvent::Hidden));
	EXPECT_TRUE(InterfaceHost::ShownWindows().empty());
	Close(window);
}

TEST(ViewTest, ArchiveKeepsFrameNameModeAndFlags)
{
	BView original(BRect(0, 0, 15, 15), "Newsperch View", B_FOLLOW_ALL, B_WILL_DRAW | B_PULSE_NEEDED);
	BMessage archive;
	ASSERT_EQ(original.Archive(&archive, true), B_OK);
	const char* className = nullptr;
	ASSERT_EQ(archive.FindString("class", &className), B_OK);
	EXPECT_STREQ(className, "BView");

	// Instantiate hands back a new object that the caller owns.
	std::unique_ptr<BArchivable> rebuilt(BView::Instantiate(&archive));
	auto* view = dynamic_cast<BView*>(rebuilt.get());
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(view->Frame(), BRect(0, 0, 15, 15));
	EXPECT_STREQ(view->Name(), "Newsperch View");
	// B_FOLLOW_ALL holds one hex digit per side: top 1, left 2, bottom 3, right 4.
	EXPECT_EQ(view->ResizingMode(), 0x1234u);
	EXPECT_EQ(view->Flags(), uint32(B_WILL_DRAW | B_PULSE_NEEDED));
}

} // namespace
