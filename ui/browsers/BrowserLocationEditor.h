#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace BrowserProfile {

// Edits the location of a browser; nothing when cancelled. The Options page and the setup
// wizard use the Browser Profile dialog (EditInDialog); tests give their own.
using LocationEditor =
    std::function<std::optional<QString>(int browserId, const QString& location)>;

} // namespace BrowserProfile
