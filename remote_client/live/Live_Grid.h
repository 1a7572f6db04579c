#pragma once

// The live call grid as other windows use it: the call model, the grid's
// set-up and column visibility, and the highlight tests of its cells. The
// rest of this folder (the live display panel, the live records window) is
// its own; another folder includes this header only.

#include "remote_client/live/Live_Calls_Model.h"
#include "remote_client/live/Live_Highlight.h"
#include "remote_client/live/Setup_Live_Grid.h"
