#pragma once

#include <QMap>
#include <QString>

class QWidget;

// Keys of the About box's information map.
enum AboutBoxKey
{
    AboutName = 0,     // window title and heading
    AboutVersion = 1,  // version line, shown as given
    AboutHomePage = 2, // complete HTML anchor
    AboutSupport = 3,  // complete HTML anchor
    AboutNotice = 4,   // closing notice line
    AboutIcon = 5      // resource path of the icon (192 × 192)
};

// Builds the About box from the map (other keys are ignored), shows it and returns at
// once; the box is a child of parent and deletes itself when closed. A framed box hides
// its Close button (it is closed from its title bar); a frameless one keeps it.
void showAboutBox(QWidget *parent, const QMap<int, QString> &info, bool frameless);
