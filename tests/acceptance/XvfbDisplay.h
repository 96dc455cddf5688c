// A desktop's X server: Xvfb on a display number it picks itself (-displayfd), no TCP, owned by
// the desktop and stopped by its pid when this goes. Used by the test's thread.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "DesktopProgram.h"

namespace acceptance {

class XvfbDisplay {
public:
	// Starts the server with one screen of `screen` ("1280x800x24") and waits, bounded, for it to
	// name its display.
	XvfbDisplay(const Environment& environment, const std::string& screen);

	testing::AssertionResult Started() const;
	// ":N"; empty when it did not start.
	const std::string& Name() const { return fName; }
	void Stop() { fServer.Stop(); }

private:
	DesktopProgram fServer;
	std::string fName;
};

} // namespace acceptance
