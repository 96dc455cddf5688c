// Starting the program opens no window: it registers the sound event, asks the Deskbar to load
// the replicant from this very file, and ends. Everything else runs inside the Deskbar.
#include <Beep.h>

#include "DeskbarView.h"

int main()
{
	add_system_beep_event(SOUND_EVENT_NAME, 0);
	DeskbarView::AddToDeskbar();
	return 0;
}
