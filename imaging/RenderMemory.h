#pragma once
// How the allocator treats the large buffers of a render (region images, their input, the film
// stages' float working images), which are made and freed many times per render.
//
// Left to the allocator's defaults, every buffer above its mapping threshold (at most 32 MiB) is
// mapped fresh from the system, its pages faulted in and zeroed on first touch, and handed back
// when freed; a 16-bit region and its input are larger than that, and the page faults then cost
// more than the film effects themselves. While a RenderMemoryScope lives, freed buffers stay with
// the process and are reused; when the last scope ends, the free memory goes back to the system.
//
// Threads: scopes are made on the thread that drives a render (they nest); the settings are
// process-wide. glibc only; elsewhere the scope does nothing.

class RenderMemoryScope {
public:
    RenderMemoryScope();
    ~RenderMemoryScope();
    RenderMemoryScope(const RenderMemoryScope&) = delete;
    RenderMemoryScope& operator=(const RenderMemoryScope&) = delete;
};
