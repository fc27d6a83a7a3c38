#pragma once

// Wrong on purpose (the test ui_layers_fault): a pane reaching up to a feature and the window.
#include "ui/MainWindow.h"
#include "ui/commands/ActionCollection.h"
#include "ui/marks/MarksCommands.h"
