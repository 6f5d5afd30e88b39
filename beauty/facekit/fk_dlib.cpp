// The face kit's dlib backend: dlib's HOG frontal-face detector and its 68-point
// shape predictor. All dlib code of the program is in this file.

#include "fk_backend.h"
#include "fk_geometry.h"
#include "fk_status.h"

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>
#include <dlib/serialize.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

// dlib's frontal-face detector serialized without compression, generated at build time.
extern const unsigned char fk_hog_detector_data[];
extern const std::size_t fk_hog_detector_size;

namespace {

// Detections below this confidence are dropped: faces score 0.85 and up, patterned
// clothing about 0.1.
constexpr double kMinScore = 0.3;
// Longest side searched; larger images are reduced by an integer factor first.
constexpr int kMaxDetectSide = 1200;
// Longest side of the finer search of larger images, for faces below that search's
// smallest: about 1/45 of the picture's longer side and up.
constexpr int kFineSide = 2200;
// Row bands of the finer search, searched on worker threads.
constexpr int kBands = 8;
// Scale between the levels of dlib's scanner (pyramid_down<6>).
constexpr double kLevelStep = 6.0 / 5.0;
// Longest side of the face box handed to the predictor.
constexpr double kMaxFitSide = 300;
// Side of the detector's search window.
constexpr int kWindow = 80;
// Smallest face box side the predictor is given.
constexpr double kMinFitSide = 8;

dlib::array2d<unsigned char> toDlib(const cv::Mat &gray)
{
    dlib::array2d<unsigned char> out(gray.rows, gray.cols);
    for (int y = 0; y < gray.rows; ++y)
        std::copy(gray.ptr<uint8_t>(y), gray.ptr<uint8_t>(y) + gray.cols, &out[y][0]);
    return out;
}

// The detector is read once from its plain serialized form, made at build time (dlib's
// own compressed copy takes most of a second to decode), and copied (about 1 ms) for
// every session, since its operator() is not const.
const dlib::frontal_face_detector &prototypeDetector()
{
    static const dlib::frontal_face_detector detector = [] {
        try {
            dlib::frontal_face_detector read;
            std::istringstream stream(std::string(reinterpret_cast<const char *>(fk_hog_detector_data),
                                                  fk_hog_detector_size));
            dlib::deserialize(read, stream);
            return read;
        } catch (const dlib::serialization_error &) {
            return dlib::get_frontal_face_detector();
        }
    }();
    return detector;
}

// The detector with dlib's scanner limited to its first levels: windows of at most
// kLevelStep^(levels - 1) times the smallest. Made once for each count and shared;
// searched through dlib's const evaluate_detectors, so several threads may use one.
// One detector for each of the frontal detector's filters: evaluate_detectors sorts the
// windows by score before removing overlaps only when it has more than one detector;
// unsorted, a face would keep the first filter's window, often too weak to be kept,
// and lose another filter's far better one (the whole search sorts them all).
std::shared_ptr<const std::vector<dlib::frontal_face_detector>> limitedDetector(unsigned long levels)
{
    static std::mutex mutex;
    static std::map<unsigned long, std::shared_ptr<const std::vector<dlib::frontal_face_detector>>> made;
    std::lock_guard<std::mutex> lock(mutex);
    auto &entry = made[levels];
    if (!entry) {
        const dlib::frontal_face_detector &whole = prototypeDetector();
        dlib::frontal_face_detector::image_scanner_type scanner;
        scanner.copy_configuration(whole.get_scanner());
        scanner.set_max_pyramid_levels(levels);
        std::vector<dlib::frontal_face_detector> detectors;
        for (unsigned long i = 0; i < whole.num_detectors(); ++i)
            detectors.emplace_back(scanner, whole.get_overlap_tester(), whole.get_w(i));
        entry = std::make_shared<const std::vector<dlib::frontal_face_detector>>(std::move(detectors));
    }
    return entry;
}

// Worker threads a search starts before starting one fails (tests only); -1: none fails.
std::atomic<int> threadStartFault{-1};
std::atomic<int> threadStartFaults{0};

// Part of a box's area inside another box.
double coveredPart(const std::array<int32_t, 4> &box, const std::array<int32_t, 4> &by)
{
    const double w = std::min(box[2], by[2]) - double(std::max(box[0], by[0]));
    const double h = std::min(box[3], by[3]) - double(std::max(box[1], by[1]));
    const double area = (double(box[2]) - box[0]) * (double(box[3]) - box[1]);
    return w > 0 && h > 0 && area > 0 ? w * h / area : 0;
}

class DlibDetector : public FaceKitBackend::Detector
{
public:
    DlibDetector(int orientationMode, int maxFaces) : m_allTurns(orientationMode == 3), m_maxFaces(maxFaces) {}

    // The whole search of a copy reduced by an integer factor to at most kMaxDetectSide a
    // side; on larger pictures also a finer one of the upright orientation for the faces
    // too small for it, on worker threads in row bands, whose faces come after the whole
    // search's.
    int detect(const IQOffscreenImage &image, std::vector<FaceKitBackend::Face> &faces) override
    {
        const int longer = std::max(image.width, image.height);
        const int factor = std::max(1, (longer + kMaxDetectSide - 1) / kMaxDetectSide);
        const cv::Mat whole = fk::lumaCrop(image, cv::Rect(0, 0, image.width, image.height));
        cv::Mat luma = whole;
        if (factor > 1) {
            cv::Mat reduced;
            cv::resize(whole, reduced, cv::Size(image.width / factor, image.height / factor), 0, 0,
                       cv::INTER_AREA);
            luma = reduced;
        }
        faces.clear();
        if (!m_detector)
            m_detector = std::make_unique<dlib::frontal_face_detector>(prototypeDetector());
        const int lastCode = m_allTurns ? 4 : 1;

        // Reduced to kFineSide at most; its windows reach the smallest face of the whole
        // search.
        cv::Mat fine;
        unsigned long levels = 0;
        if (factor > 1) {
            const double scale = std::min(1.0, double(kFineSide) / longer);
            const double coarser = factor * scale;
            levels = 1 + (unsigned long)std::ceil(std::log(coarser) / std::log(kLevelStep) - 1e-9);
            if (scale < 1) {
                cv::resize(whole, fine,
                           cv::Size(std::max(1, int(std::lround(image.width * scale))),
                                    std::max(1, int(std::lround(image.height * scale)))),
                           0, 0, cv::INTER_AREA);
            } else {
                fine = whole;
            }
            if (std::min(fine.cols, fine.rows) < kWindow / 2)
                fine.release();
        }

        struct Band
        {
            int code;
            int own0, own1; // rows of the upright finer copy whose faces the band keeps
        };
        std::vector<cv::Mat> uprightFine;
        std::vector<Band> bands;
        std::shared_ptr<const std::vector<dlib::frontal_face_detector>> limited;
        int pad = 0, reach = 0;
        if (!fine.empty()) {
            limited = limitedDetector(levels);
            const auto &scanner = (*limited)[0].get_scanner();
            // Half the largest window and two of its cells, in pixels of the finer copy.
            const double top = std::pow(kLevelStep, double(levels - 1));
            pad = int(std::ceil((scanner.get_fhog_window_height() / 2.0 + 2) * scanner.get_cell_size() * top / 2));
            // One of those cells.
            reach = int(std::ceil(scanner.get_cell_size() * top / 2));
            // Upright only, in every mode: on the turned copies of large portraits it
            // finds false faces.
            const fk::UprightFrame frame(1, fine.cols, fine.rows);
            uprightFine.push_back(frame.turnUpright(fine));
            const int rows = frame.height();
            const int count = std::clamp(rows / std::max(1, 2 * pad), 1, kBands);
            for (int b = 0; b < count; ++b)
                bands.push_back({1, rows * b / count, rows * (b + 1) / count});
        }

        std::vector<FaceKitBackend::Face> found;
        std::vector<std::vector<FaceKitBackend::Face>> bandFound(bands.size());
        int status = FK_OK;
        std::mutex statusLock;
        const int tasks = int(bands.size()) + 1;
        std::atomic<int> next{0};
        const auto work = [&] {
            for (int task = next++; task < tasks; task = next++) {
                try {
                    if (task == 0)
                        searchWhole(luma, factor, lastCode, found);
                    else
                        searchBand(uprightFine[size_t(bands[size_t(task - 1)].code - 1)], fine.size(),
                                   bands[size_t(task - 1)].code, bands[size_t(task - 1)].own0,
                                   bands[size_t(task - 1)].own1, pad, reach, *limited,
                                   double(image.width) / fine.cols, double(image.height) / fine.rows,
                                   bandFound[size_t(task - 1)]);
                } catch (const std::bad_alloc &) {
                    std::lock_guard<std::mutex> lock(statusLock);
                    status = FK_ERR_MEMORY;
                } catch (...) {
                    std::lock_guard<std::mutex> lock(statusLock);
                    if (status == FK_OK)
                        status = FK_ERR_INTERNAL;
                }
            }
        };
        // Threads of its own rather than OpenCV's pool, which runs a loop in the calling
        // thread alone while a loop of another thread holds it (a Filters preview, say).
        {
            // Joined however the block is left: a thread still joinable when destroyed ends
            // the process, and the threads use this frame's variables.
            struct Workers
            {
                std::vector<std::thread> threads;
                ~Workers()
                {
                    for (std::thread &thread : threads)
                        if (thread.joinable())
                            thread.join();
                }
            } workers;
            const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
            // Under a test's fault every task asks for a thread, whatever the cores.
            const int fault = threadStartFault;
            const int wanted = fault >= 0 ? tasks : std::min(tasks, cores);
            for (int i = 1; i < wanted; ++i) {
                // No thread to be had, or no memory for one: the threads made so far and
                // this one share the rest.
                try {
                    if (fault >= 0 && int(workers.threads.size()) >= fault) {
                        ++threadStartFaults;
                        throw std::bad_alloc();
                    }
                    workers.threads.emplace_back(work);
                } catch (const std::system_error &) {
                    break;
                } catch (const std::bad_alloc &) {
                    break;
                }
            }
            work();
        }
        if (status != FK_OK)
            return status;

        faces = fk::suppressed(std::move(found), m_maxFaces);
        std::vector<FaceKitBackend::Face> small;
        for (auto &list : bandFound)
            small.insert(small.end(), list.begin(), list.end());
        for (const auto &face : fk::suppressed(std::move(small), m_maxFaces)) {
            if (int(faces.size()) >= m_maxFaces)
                break;
            // What the whole search found stays as it found it.
            const bool known = std::any_of(faces.begin(), faces.end(), [&](const FaceKitBackend::Face &k) {
                return fk::overlap(k.rect, face.rect) > 0.3 || coveredPart(face.rect, k.rect) > 0.5 ||
                       coveredPart(k.rect, face.rect) > 0.5;
            });
            if (!known)
                faces.push_back(face);
        }
        return FK_OK;
    }

private:
    // The search of luma (the picture reduced by factor) in the orientations 1 to lastCode.
    void searchWhole(const cv::Mat &luma, int factor, int lastCode, std::vector<FaceKitBackend::Face> &found)
    {
        // The detector's window is 80 pixels on the doubled image: nothing smaller fits.
        if (std::min(luma.cols, luma.rows) < kWindow / 2)
            return;
        for (int code = 1; code <= lastCode; ++code) {
            const fk::UprightFrame frame(code, luma.cols, luma.rows);
            dlib::array2d<unsigned char> upright = toDlib(frame.turnUpright(luma));
            dlib::array2d<unsigned char> doubled;
            dlib::pyramid_up(upright, doubled, dlib::pyramid_down<2>());
            std::vector<dlib::rect_detection> detections;
            (*m_detector)(doubled, detections, 0.0);
            for (const auto &d : detections) {
                if (d.detection_confidence < kMinScore)
                    continue;
                // Doubled pixels to upright pixels, exclusive edges.
                const fk::Box inUpright{d.rect.left() / 2.0, d.rect.top() / 2.0, (d.rect.right() + 1) / 2.0,
                                        (d.rect.bottom() + 1) / 2.0};
                fk::Box box = frame.boxFromUpright(inUpright);
                box = {box.left * factor, box.top * factor, box.right * factor, box.bottom * factor};
                found.push_back({fk::grownRect(box), code, d.detection_confidence});
            }
        }
    }

    // The rows own0 to own1 of upright (the finer copy of size fineSize turned upright
    // for code) with pad rows about them, searched by the limited detector: the faces
    // whose centre lies in those rows or within reach rows of them, in picture pixels
    // (sx, sy per finer pixel). Each band places its windows on a grid of its own, so a
    // face by a border may have its centre just across it in one band and be missed or
    // placed across it the other way in the next; the pad still holds such a face's
    // window, and a face both bands keep is one overlap for the suppression after.
    static void searchBand(const cv::Mat &upright, cv::Size fineSize, int code, int own0, int own1, int pad,
                           int reach, const std::vector<dlib::frontal_face_detector> &limited, double sx,
                           double sy, std::vector<FaceKitBackend::Face> &found)
    {
        const int y0 = std::max(0, own0 - pad);
        const int y1 = std::min(upright.rows, own1 + pad);
        if (y1 - y0 < kWindow / 2 || upright.cols < kWindow / 2)
            return;
        dlib::array2d<unsigned char> band = toDlib(upright.rowRange(y0, y1));
        dlib::array2d<unsigned char> doubled;
        dlib::pyramid_up(band, doubled, dlib::pyramid_down<2>());
        std::vector<dlib::rect_detection> detections;
        dlib::evaluate_detectors(limited, doubled, detections, 0.0);
        const fk::UprightFrame frame(code, fineSize.width, fineSize.height);
        for (const auto &d : detections) {
            if (d.detection_confidence < kMinScore)
                continue;
            const fk::Box inUpright{d.rect.left() / 2.0, y0 + d.rect.top() / 2.0, (d.rect.right() + 1) / 2.0,
                                    y0 + (d.rect.bottom() + 1) / 2.0};
            const double centre = (inUpright.top + inUpright.bottom) / 2;
            if (centre < own0 - reach || centre >= own1 + reach)
                continue;
            fk::Box box = frame.boxFromUpright(inUpright);
            box = {box.left * sx, box.top * sy, box.right * sx, box.bottom * sy};
            found.push_back({fk::grownRect(box), code, d.detection_confidence});
        }
    }

    std::unique_ptr<dlib::frontal_face_detector> m_detector; // copied at the first search
    bool m_allTurns;
    int m_maxFaces;
};

// The process-wide landmark model: loaded at the first fit or by preload, kept until exit.
class LandmarkModel
{
public:
    ~LandmarkModel()
    {
        if (m_loader.joinable())
            m_loader.join();
    }

    std::shared_ptr<const dlib::shape_predictor> get()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_status == FK_MODEL_NOT_LOADED)
            loadLocked();
        return m_predictor;
    }

    fk_model_status status()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_status;
    }

    fk_model_status load()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_status == FK_MODEL_NOT_LOADED)
            loadLocked();
        return m_status;
    }

    // The load on a thread of its own, which holds the lock until it is done.
    void preload()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_status != FK_MODEL_NOT_LOADED || m_loader.joinable())
            return;
        m_loader = std::thread([this] { load(); });
    }

    void reset()
    {
        std::thread loader;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            loader = std::move(m_loader);
        }
        if (loader.joinable())
            loader.join();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_predictor.reset();
        m_status = FK_MODEL_NOT_LOADED;
    }

private:
    void loadLocked()
    {
        const std::string path = fk_landmark_model_path();
        if (!std::ifstream(path, std::ios::binary).good()) {
            m_status = FK_MODEL_MISSING;
            std::fprintf(stderr,
                         "Face kit: no landmark model at \"%s\" (install the Debian package libdlib-data); "
                         "faces get no outline.\n",
                         path.c_str());
            return;
        }
        try {
            auto predictor = std::make_shared<dlib::shape_predictor>();
            dlib::deserialize(path) >> *predictor;
            if (predictor->num_parts() != 68)
                throw dlib::serialization_error("not a 68-point model");
            m_predictor = std::move(predictor);
            m_status = FK_MODEL_READY;
        } catch (const std::exception &e) {
            m_status = FK_MODEL_DAMAGED;
            std::fprintf(stderr,
                         "Face kit: the landmark model \"%s\" cannot be read (%s); reinstall the Debian "
                         "package libdlib-data. Faces get no outline.\n",
                         path.c_str(), e.what());
        }
    }

    std::mutex m_mutex;
    std::shared_ptr<const dlib::shape_predictor> m_predictor;
    fk_model_status m_status = FK_MODEL_NOT_LOADED;
    std::thread m_loader;
};

LandmarkModel &landmarkModel()
{
    static LandmarkModel model;
    return model;
}

class DlibFaceKit : public FaceKitBackend
{
public:
    std::unique_ptr<Detector> createDetector(int orientationMode, int maxFaces, int *status) override
    {
        *status = FK_OK;
        return std::make_unique<DlibDetector>(orientationMode, maxFaces);
    }

    int fit(const IQOffscreenImage &image, const std::array<int32_t, 4> &rect, int orientation,
            fk_point points[FK_OUTLINE_POINTS]) override
    {
        // Everything is worked out in the frame where the face stands upright, so a
        // turned copy of an image gives exactly the turned points.
        const fk::UprightFrame frame(orientation, image.width, image.height);
        const fk::Box box = fk::shrunkBox(frame.rectToUpright(rect));
        if (box.width() < kMinFitSide || box.height() < kMinFitSide)
            return FK_ERR_FACE_TOO_SMALL;
        const double insideW = std::min(box.right, double(frame.width())) - std::max(box.left, 0.0);
        const double insideH = std::min(box.bottom, double(frame.height())) - std::max(box.top, 0.0);
        if (insideW <= 0 || insideH <= 0 || insideW * insideH < 0.5 * box.width() * box.height())
            return FK_ERR_FACE_OUTSIDE;

        const std::shared_ptr<const dlib::shape_predictor> predictor = landmarkModel().get();
        if (!predictor)
            return FK_ERR_NO_MODEL;

        // The box plus half its side all round.
        const int x0 = int(std::floor(box.left - box.width() / 2));
        const int y0 = int(std::floor(box.top - box.height() / 2));
        const int x1 = int(std::ceil(box.right + box.width() / 2));
        const int y1 = int(std::ceil(box.bottom + box.height() / 2));
        const std::array<int32_t, 4> region = frame.rectFromUpright({x0, y0, x1, y1});
        cv::Mat crop = frame.turnUpright(fk::lumaCrop(
            image, cv::Rect(region[0], region[1], region[2] - region[0], region[3] - region[1])));

        double sx = 1, sy = 1;
        const double side = std::max(box.width(), box.height());
        if (side > kMaxFitSide) {
            const double s = kMaxFitSide / side;
            const cv::Size size(std::max(1, int(std::lround(crop.cols * s))),
                                std::max(1, int(std::lround(crop.rows * s))));
            cv::Mat reduced;
            cv::resize(crop, reduced, size, 0, 0, cv::INTER_AREA);
            sx = double(size.width) / crop.cols;
            sy = double(size.height) / crop.rows;
            crop = reduced;
        }
        const dlib::array2d<unsigned char> pixels = toDlib(crop);
        const dlib::rectangle target(std::lround((box.left - x0) * sx), std::lround((box.top - y0) * sy),
                                     std::lround((box.right - x0) * sx) - 1,
                                     std::lround((box.bottom - y0) * sy) - 1);
        const dlib::full_object_detection shape = (*predictor)(pixels, target);
        if (shape.num_parts() != 68)
            return FK_ERR_INTERNAL;

        std::array<cv::Point2d, 68> upright;
        for (int i = 0; i < 68; ++i) {
            const dlib::point p = shape.part(i);
            upright[i] = cv::Point2d(x0 + (p.x() + 0.5) / sx - 0.5, y0 + (p.y() + 0.5) / sy - 0.5);
        }
        // Rounded in the upright frame, so that the turn back is exact.
        const auto outline = fk::outlineFrom68(upright);
        for (int i = 0; i < FK_OUTLINE_POINTS; ++i) {
            const cv::Point2d p =
                frame.pointFromUpright(cv::Point2d(std::round(outline[i].x), std::round(outline[i].y)));
            points[i] = {int32_t(std::lround(p.x)), int32_t(std::lround(p.y))};
        }
        return FK_OK;
    }

    fk_model_status modelStatus() override { return landmarkModel().status(); }
    fk_model_status loadModel() override { return landmarkModel().load(); }
    void preloadModel() override { landmarkModel().preload(); }
};

} // namespace

std::shared_ptr<FaceKitBackend> dlibFaceKit()
{
    static const std::shared_ptr<FaceKitBackend> kit = std::make_shared<DlibFaceKit>();
    return kit;
}

void resetDlibLandmarkModel()
{
    landmarkModel().reset();
}

void setDlibThreadStartFault(int started)
{
    threadStartFault = started;
}

int dlibThreadStartFaults()
{
    return threadStartFaults;
}
