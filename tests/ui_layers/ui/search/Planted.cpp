// Right (the test ui_layers_fault): the search room may use the panes and the base rooms.
#include "ui/WindowContext.h"
#include "ui/base/Dialog.h"
#include "ui/panes/FolderTree.h"
