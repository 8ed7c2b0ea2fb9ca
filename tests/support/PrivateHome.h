#pragma once

// Points HOME and the XDG folders at private temporary ones and chooses Qt's offscreen
// platform unless one is set, before anything can read them: tests and benchmarks never touch
// the user's real configuration, data, trash or runtime folder.

#include <QTemporaryDir>

namespace mosswick::test {

class TPrivateHome {
public:
    TPrivateHome();
    bool IsValid() const { return FRoot.isValid(); }

private:
    QTemporaryDir FRoot;
};

} // namespace mosswick::test
