#pragma once
// What the about box tells of the program. The box itself joins later.

#include <QString>

class AboutBox {
public:
    // The program's version ("5.0.0"), compiled in from the build; "?.?.?"
    // when the build gave none.
    static QString ProductVersionString();
};
