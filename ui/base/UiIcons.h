#pragma once

#include <QIcon>
#include <QString>

namespace UiIcons {

// The desktop theme's icon of that freedesktop name, else our own picture
// (":/icons/<name>.svg"); an empty icon when neither exists. For the user-interface thread.
QIcon Icon(const QString& name);

} // namespace UiIcons
