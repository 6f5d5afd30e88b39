#pragma once

#include <QString>

// The product's identity.
QString productDisplayName(); // "Corvane AI Glossmere"
QString productVersion();     // the project's version, "1.0.0"; the application version
int updateChannel();          // the channel the update checker registers
QString copyrightLine();      // for the About box, with the current year

// This product's number among the vendor's products (web pages, application identifier).
inline constexpr int glossmereProductIndex = 7;
