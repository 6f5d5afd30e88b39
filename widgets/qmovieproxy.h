#pragma once

// Source of animation frames for GraphicsImageViewer. Nothing in the application
// supplies one yet, so the viewer's playback operations stay inert.
class QMovieProxy
{
public:
    virtual ~QMovieProxy() = default;
};
