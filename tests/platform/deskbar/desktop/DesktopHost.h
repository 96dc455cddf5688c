// The Deskbar host on a private desktop for one test: its own session bus, a temporary folder
// with the settings and runtime folders, ALSA's null device as the sound card, the host started
// with --front-end=both (so that its event lines tell what the view did) and helpers to add the
// replicant and to wait for lines.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PrivateBus.h"
#include "Subprocess.h"

namespace desktop_test {

using system_test::Clock;
using namespace std::chrono_literals;

class DesktopHost : public testing::Test {
protected:
	void SetUp() override;
	void TearDown() override;

	// Points the checks at the proxy 127.0.0.1:`port` with this poll interval.
	void WriteSettings(int port, int pollInterval);
	void StartHost();
	// Runs the program, which asks the host for its replicant, and waits for the "added" line.
	void AddReplicant();
	// The next line of the host whose fields begin with `prefix`, as fields; empty (and a
	// failure) when none came in time.
	std::vector<std::string> Await(const std::vector<std::string>& prefix, Clock::duration timeout = 10s);
	void Command(const std::string& line);
	size_t CountLines(const std::vector<std::string>& prefix) const;
	std::string SettingsFolder() const { return fFolder->Path().string() + "/settings"; }

	std::unique_ptr<PrivateBus> fBus;
	std::unique_ptr<TemporaryFolder> fFolder;
	std::unique_ptr<system_test::Subprocess> fHost;
};

} // namespace desktop_test
