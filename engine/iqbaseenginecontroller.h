#pragma once

#include "iqbgrdata.h"
#include "iqimageconversion.h"
#include "iqimagetransform.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRecursiveMutex>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class IQFace;

// One tool's processing over pixel buffers. The controller keeps its own copy of the
// pixels it was given, so repeated runs start again from that copy. The GUI thread
// creates it and calls setData and the parameter setters; the data source's pool
// thread calls process.
class IQBaseEngineController : public QObject
{
    Q_OBJECT
public:
    explicit IQBaseEngineController(QObject *parent = nullptr);
    ~IQBaseEngineController() override;

    virtual void setImage(const QImage &image);
    // Takes a copy of buffer and a YUYV copy of it; mask is 1-bit, white where opaque.
    virtual void setData(const IQBGRData *buffer, const QImage &mask);
    // Writes the tool's result into dst (the data source's working buffer); 0 on success.
    virtual int process(IQBGRData *dst, const IQImageTransform *transform);
    virtual void loadImage(const QImage &image);
    virtual void releaseBuffers();
    virtual void releaseEngines();
    // A model file read whole: decrypted in memory when encrypted; empty when unreadable.
    virtual QByteArray loadModel(const QString &path, bool encrypted);
    // The executable's folder followed by relative (which begins with "/").
    virtual QString modelPath(const QString &relative);

    void release();

    // made, held so that it ends in its own thread wherever its last reference goes. When
    // that is another thread (a job's), its buffers and engines are released there and the
    // object is deleted in its own thread's event loop, after the calls queued to it; a
    // QObject must not be deleted while another thread may deliver its queued calls.
    static std::shared_ptr<IQBaseEngineController> endingInOwnThread(std::shared_ptr<IQBaseEngineController> made);

    // How the last face detection went.
    enum class FaceDetection
    {
        NotRun,    // no detection yet, or no source to look at
        Found,     // at least one face
        NoneFound, // a detector ran and found no face
        NoDetector // neither the network nor the face kit's detector could run
    };

    // One face search: the region looked at, how it went and the faces found there.
    struct FaceSearch
    {
        QRect region;
        FaceDetection detection = FaceDetection::NotRun;
        std::vector<std::shared_ptr<IQFace>> faces;
    };

    // Replace the face list with the faces found inside the crop of transform (the
    // whole source when not cropped), in whole-image coordinates. The detection
    // network runs alone when its model loads and runs; otherwise the face kit's
    // detector looks at the same region of the YUYV source. Before any job of this
    // controller, in the GUI thread or in a job that prepares it.
    void detectFacesInCrop(const IQImageTransform &transform);
    // The same over the whole source.
    void detectFaces();
    FaceDetection faceDetection() const;

    // The region a search looks at in a picture of the size for crop.
    static QRect faceRegion(const QSize &picture, const QRect &crop);
    // The search of region that the face kit's detection of it gives: found, with its
    // status, in a view whose top-left corner lies at offset in the whole picture.
    static FaceSearch faceKitSearch(const std::vector<std::shared_ptr<IQFace>> &found, int status,
                                    const QRect &region, const QPoint &offset);
    // The detection network's file for this controller's searches.
    QString faceModelPath();
    // The last search of this controller, its faces copied.
    FaceSearch faceSearch() const;
    // Takes a search of the same pixels made elsewhere as this controller's own (its
    // faces copied), in place of detectFacesInCrop.
    void adoptFaceSearch(const FaceSearch &search);

    // The source masked, cropped and rotated for the viewer; owns its pixels.
    QImage displayImage(const IQImageTransform &transform) const;
    // The free transformedPreview below, for callers that reach it through the class.
    static QImage transformedPreview(const IQBGRData &buffer, QSize size, const IQImageTransform &transform);

    const IQBGRData *source() const { return m_source.get(); }
    const IQOffscreenImage *sourceYuyv() const { return m_sourceYuyv.get(); }
    QImage mask() const { return m_mask; }
    const std::vector<std::shared_ptr<IQFace>> &faces() const { return m_faces; }
    QRecursiveMutex &mutex() const { return m_mutex; }

protected:
    std::unique_ptr<IQBGRData> m_source;
    IQOffscreenImagePtr m_sourceYuyv;
    IQOffscreenImagePtr m_result;
    QImage m_mask;
    mutable QRecursiveMutex m_mutex;
    std::vector<std::shared_ptr<IQFace>> m_faces;

private:
    void detectFacesInRect(const QRect &crop);
    // The search of detectFacesInCrop with crop over buffer, and yuyv its YUYV copy
    // (made here when null and the kit needs one).
    FaceSearch searchFaces(const IQBGRData &buffer, const IQOffscreenImage *yuyv, const QRect &crop);
    // False when the network cannot run: no model, undecryptable, or it throws.
    bool detectWithNetwork(const IQBGRData &buffer, const QRect &region, FaceSearch &search);
    void detectWithFaceKit(const IQBGRData &buffer, const IQOffscreenImage *yuyv, const QRect &region,
                           FaceSearch &search);

    FaceDetection m_faceDetection = FaceDetection::NotRun;
    QRect m_faceRegion;
};

// The face for one detection (x, y, width, height) of an image whose top-left corner
// lies at offset in the whole image: made square with the smaller side about the
// box's centre, roll 0, the detection as its box. Null for a side below 32 pixels.
std::shared_ptr<IQFace> faceFromDetection(int x, int y, int width, int height, const QPoint &offset);

// The buffer with mask (1-bit, white where opaque; ignored unless of the buffer's size)
// as alpha, cropped and rotated as transform says: displayImage's picture, which may
// still point into buffer's pixels; use it while buffer lives and does not change.
QImage displayView(const IQBGRData &buffer, const QImage &mask, const IQImageTransform &transform);

// The buffer cropped and rotated as transform says (no mask), scaled into size keeping
// its aspect ratio; the tool-button previews. Owns its pixels.
QImage transformedPreview(const IQBGRData &buffer, QSize size, const IQImageTransform &transform);
