// The quorvane executable: the toolkit creates velk_wx and runs its event loop.
#include <wx/app.h>

#include "app/velk_wx.h"

wxIMPLEMENT_APP(velk_wx);
