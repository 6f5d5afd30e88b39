#pragma once

#include <QString>
#include <QStringList>

// One makeup look: the stem of its file names and the resource paths derived from it.
// The paths are carried but never opened; no template file ships with the program.
class QTemplate
{
public:
    explicit QTemplate(const QString &name);
    virtual ~QTemplate();
    QTemplate(const QTemplate &) = default;
    QTemplate &operator=(const QTemplate &) = default;

    // Fills the paths from name; the base class has no folder and fills nothing.
    virtual void resolvePaths();

    QString name;
    QString templatePath; // folder + name + ".tmt"
    QString previewPath;  // folder + name + ".jpg"

protected:
    // Sets both paths for a folder that ends with "/".
    void resolveIn(const QString &folder);
    // Appends folder + name + "_" + k + ".png" for k = 1 .. count.
    void appendLayerPaths(const QString &folder, int count, QStringList &paths) const;
};
