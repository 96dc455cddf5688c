// A program whose window is still being torn down on its own thread after main has returned, as
// when a program ends just after asking a window to quit. Ends with 0 when that late teardown finds
// everything it touches still alive; under the sanitizers, a use of anything already destroyed
// ends it with an error instead.
#include <AppDefs.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> gExiting{false};
std::atomic<thread_id> gWindowThread{-1};

class LateWindow : public BWindow {
public:
	LateWindow() : BWindow(BRect(0, 0, 99, 99), "late", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, 0) {}

	// Holds the teardown back until the program's statics are gone.
	~LateWindow() override
	{
		while (!gExiting)
			snooze(1000);
	}
};

// Registered before anything of the platform exists, so it runs after every static that the
// platform made has been destroyed.
void ReleaseTheWindowAndWait()
{
	gExiting = true;
	status_t result;
	wait_for_thread(gWindowThread, &result);
}

} // namespace

int main()
{
	std::atexit(ReleaseTheWindowAndWait);
	LateWindow* window = new LateWindow();
	window->AddChild(new BView(BRect(0, 0, 9, 9), "child", B_FOLLOW_NONE, B_WILL_DRAW | B_PULSE_NEEDED));
	window->Show();
	gWindowThread = window->Thread();
	window->PostMessage(B_QUIT_REQUESTED);
	return 0;
}
