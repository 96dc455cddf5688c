// Whether the desktop's panel shows the tray's items itself: the desktop tray front end says so
// while a StatusNotifierWatcher has taken its items, and the X display front end docks the tray
// in an XEmbed tray or a window of its own only while it does not, so that the icon is shown once
// and never nowhere.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace DeskbarHost {

class TrayPresence {
public:
	typedef std::function<void(bool inPanel)> Listener;

	// Any thread. When the state changes, every listener runs on the calling thread, after the
	// change and without the presence's lock held, in the order they were added.
	void Set(bool inPanel)
	{
		std::vector<Listener> listeners;
		{
			std::lock_guard<std::mutex> guard(fLock);
			if (fInPanel == inPanel)
				return;
			fInPanel = inPanel;
			listeners = fListeners;
		}
		for (const Listener& listener : listeners)
			listener(inPanel);
	}

	bool InPanel() const
	{
		std::lock_guard<std::mutex> guard(fLock);
		return fInPanel;
	}

	// Listeners stay for the presence's life, which is the session's.
	void AddListener(Listener listener)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fListeners.push_back(std::move(listener));
	}

private:
	mutable std::mutex fLock;
	// Guarded by fLock.
	bool fInPanel = false;
	std::vector<Listener> fListeners;
};

} // namespace DeskbarHost
