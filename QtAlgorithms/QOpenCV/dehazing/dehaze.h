#pragma once

#include <opencv2/core.hpp>

#include <deque>

// Dark-channel haze removal of 8-bit three-channel BGR images: the atmospheric light A
// from the patch of the minimum channel that scores highest by mean minus standard
// deviation, a transmission t from the dark channel of the luma normalised by A's luma,
// refined by a fast guided filter, then J = (I - A) / t + A, brightened by a 0.7 gamma.
// Each stage writes its time in milliseconds to standard output. One object per run (or
// per video); not thread-safe.
class HazeRemover
{
public:
    // radius is the patch radius (at least 1 is used), omega the haze kept (0.95 keeps
    // 5 %), eps the guided filter's regularisation.
    HazeRemover(int radius, double omega, double eps);
    ~HazeRemover();

    HazeRemover(const HazeRemover &) = delete;
    HazeRemover &operator=(const HazeRemover &) = delete;

    // in: three channels; out: 8-bit, in's size (may be in). cv::Exception otherwise.
    void imageHazeRemove(const cv::Mat &in, cv::Mat &out);
    // As imageHazeRemove with A averaged over the last 2N frames (the first frame fills
    // the window with its own value).
    void videoHazeRemove(const cv::Mat &in, cv::Mat &out);
    // N, at least 1; starts the averaging window afresh.
    void setAverageFrames(int n);
    // Estimates the transmission of the image last given and returns a copy of it.
    cv::Mat transmissionMap();

    int radius() const { return m_radius; }
    // The atmospheric light last estimated, blue, green, red (0..255).
    cv::Vec3f airlight() const { return m_airlight; }

private:
    void prepare(const cv::Mat &in);
    void atmosphericLight();
    void estimateTransmission();
    void recover(cv::Mat &out);

    int m_radius;
    double m_omega;
    double m_eps;
    cv::Mat m_gamma; // 1 x 256 bytes
    cv::Mat m_image; // CV_32FC3, 0..255
    cv::Mat m_yuv;
    cv::Vec3f m_airlight;
    cv::Mat m_transmission; // CV_32F
    cv::Vec3f m_sums;
    std::deque<cv::Vec3f> m_recent;
    int m_frames = 1;
};
