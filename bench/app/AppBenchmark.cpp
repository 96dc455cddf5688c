// What the application kit costs: flattening and unflattening an item notification and a larger
// message, and a synchronous send answered on the handler's behalf, which a feed check pays once
// per item it delivers.
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Each benchmark builds this before its timed loop, and LargeMessage nests the same message in a
// quarter of its fields.
BMessage ItemNotification()
{
	BMessage message('mQRW');
	message.AddString("name", "Lanternfish 1.0 - Browse the files on your network shares");
	message.AddString("be:url", "http://www.wendra.example/app/1");
	return message;
}

// `fields` fields of mixed types, with a nested message.
BMessage LargeMessage(int fields)
{
	BMessage message('LRGE');
	BMessage nested = ItemNotification();
	for (int i = 0; i < fields; i++) {
		std::string name = "field" + std::to_string(i);
		// The types take turns, so the mix stays even at any multiple of four: 16 fields hold 4 of
		// each kind, 256 hold 64 of each.
		switch (i % 4) {
		case 0:
			message.AddString(name.c_str(), "a value of some length");
			break;
		case 1:
			message.AddInt32(name.c_str(), i);
			break;
		case 2:
			message.AddDouble(name.c_str(), i * 0.5);
			break;
		default:
			message.AddMessage(name.c_str(), &nested);
			break;
		}
	}
	return message;
}

void Flatten(benchmark::State& state, const BMessage& message)
{
	// Sized once and reused by each pass, so no allocation of the benchmark's own falls within the
	// timed loop.
	std::vector<char> buffer(static_cast<size_t>(message.FlattenedSize()));
	for (auto _ : state) {
		message.Flatten(buffer.data(), static_cast<ssize_t>(buffer.size()));
		benchmark::DoNotOptimize(buffer.data());
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}

void Unflatten(benchmark::State& state, const BMessage& message)
{
	std::vector<char> buffer(static_cast<size_t>(message.FlattenedSize()));
	message.Flatten(buffer.data(), static_cast<ssize_t>(buffer.size()));
	for (auto _ : state) {
		// A fresh target in each pass keeps one round's fields out of the next; its construction
		// and destruction are part of the measured time.
		BMessage copy;
		if (copy.Unflatten(buffer.data(), static_cast<ssize_t>(buffer.size())) != B_OK) {
			state.SkipWithError("unflatten failed");
			return;
		}
		benchmark::DoNotOptimize(copy.what);
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}

void BM_FlattenNotification(benchmark::State& state)
{
	Flatten(state, ItemNotification());
}

void BM_UnflattenNotification(benchmark::State& state)
{
	Unflatten(state, ItemNotification());
}

void BM_FlattenLarge(benchmark::State& state)
{
	Flatten(state, LargeMessage(static_cast<int>(state.range(0))));
}

void BM_UnflattenLarge(benchmark::State& state)
{
	Unflatten(state, LargeMessage(static_cast<int>(state.range(0))));
}

// A handler that never replies: the platform answers for it when the dispatch ends.
class SilentLooper : public BLooper {
public:
	SilentLooper() : BLooper("bench looper") {}
	void MessageReceived(BMessage*) override {}
};

void BM_SynchronousSend(benchmark::State& state)
{
	// On the heap because Quit deletes a looper that has been run; nothing here may delete it or
	// use it after that.
	auto* looper = new SilentLooper();
	looper->Run();
	BMessenger messenger(looper);
	BMessage notification = ItemNotification();
	for (auto _ : state) {
		BMessage reply;
		if (messenger.SendMessage(&notification, &reply) != B_OK) {
			state.SkipWithError("send failed");
			// Breaks rather than returns, so that the looper is still ended below.
			break;
		}
	}
	// Quit must be called with the looper locked.
	if (looper->Lock())
		looper->Quit();
}

BENCHMARK(BM_FlattenNotification);
BENCHMARK(BM_UnflattenNotification);
BENCHMARK(BM_FlattenLarge)->Arg(16)->Arg(256);
BENCHMARK(BM_UnflattenLarge)->Arg(16)->Arg(256);
// Real time, because the sending thread sleeps while the looper's thread handles the message, and
// its own processor time would leave that wait out.
BENCHMARK(BM_SynchronousSend)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
