#pragma once

#include <QString>

namespace testing_support {

// Compares a text dump with its committed reference file line by line, naming
// the first line that differs; with KALVO_REGENERATE set it rewrites the file
// instead, on purpose.
void expectReference(const QString& dump, const QString& path);

}  // namespace testing_support
