#pragma once

#include <QColor>
#include <QString>
#include <optional>

// Colours as the settings tables write them: a name such as "clRed" or
// "clSkyBlue", a decimal number, or "$00BBGGRR" hexadecimal (blue, green,
// red from high to low byte). Empty for text that names no colour.
std::optional<QColor> Color_From_Text(const QString& text);
