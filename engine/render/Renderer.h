#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Camera;
class Light;
class LineRenderer;
class MeshRenderer;
class NullBackend;
class ParticleSystem;
class RenderBackend;
class RenderTexture;
class Texture;
class TrailRenderer;
class Window;

// The render pass. In the world's render phase it steps particles and trails, then draws every
// enabled camera on an active object in ascending depth: the directional light's shadow map first
// (when shadows are on), then per camera the renderers on its layers, one instanced draw per mesh and
// shader kind, then lines and particles, then its bloom and blur. After the GUI pass it draws the
// queued screen quads over everything and presents.
//
// The null backend is the default: it draws nothing and keeps what it was handed for tests.
class Renderer {
public:
    static void UseNull();
    // False (logged) when the GL backend cannot start in the window's context; the null backend
    // stays in use then.
    static bool UseGL(Window& window);
    static bool IsGL();
    static RenderBackend& Backend();
    // The null backend while it is in use, else null.
    static NullBackend* Null();
    // The window closes: its context goes, so drawing falls back to the null backend.
    static void WindowClosing(Window& window);

    // Called by the world; tests may call them too.
    static void RenderFrame();
    static void FinishFrame();

    // Draws one camera now into its target texture (nothing when it has none).
    static void RenderCamera(Camera& camera);
    // Points the camera at `target`, draws it once and restores its own target.
    static void RenderInto(Camera& camera, const std::shared_ptr<RenderTexture>& target);
    static std::shared_ptr<Texture> ReadPixels(RenderTexture& target);

    struct Stats {
        int views = 0;
        int batches = 0; // mesh batches of every view
        // The calls that draw them where indirect draws exist (desktop GL 4.3): neighbours that differ
        // only in their mesh share one. (An ES context draws each batch on its own.)
        int meshDraws = 0;
        int instances = 0;
        int shadowBatches = 0;
        int particles = 0;
        int particleBatches = 0;
        int lineVertices = 0;
        int lineBatches = 0;
        int screenQuads = 0;
        int screenQuadBatches = 0;
        // Every batch of geometry the frame asks the backend to draw (post-processing passes aside).
        int Draws() const { return meshDraws + shadowBatches + particleBatches + lineBatches + screenQuadBatches; }
    };
    static const Stats& LastStats();

    // ---- Engine components sign in and out here ----
    static void Add(MeshRenderer* r);
    static void Remove(MeshRenderer* r);
    static void Add(Camera* c);
    static void Remove(Camera* c);
    static void Add(Light* l);
    static void Remove(Light* l);
    static void Add(LineRenderer* l);
    static void Remove(LineRenderer* l);
    static void Add(TrailRenderer* t);
    static void Remove(TrailRenderer* t);
    static void Add(ParticleSystem* p);
    static void Remove(ParticleSystem* p);
    static const std::vector<Camera*>& Cameras();
    static const std::vector<Light*>& Lights();
    static const std::vector<MeshRenderer*>& MeshRenderers();
    static const std::vector<ParticleSystem*>& ParticleSystems();
    // The most of each kind signed in at once; ReserveSignIns takes their lists' room ahead (at a
    // level's start), so that more of them than ever before grows no list in play. Only memory.
    struct SignInRoom {
        size_t meshRenderers = 0;
        size_t lights = 0;
        size_t lines = 0;
        size_t trails = 0;
        size_t particleSystems = 0;
    };
    static void ReserveSignIns(const SignInRoom& room);

    struct State;

private:
    static State& Instance();
    template <class T> static void SignIn(std::vector<T*>& list, T* item);
    template <class T> static void SignOut(std::vector<T*>& list, T* item);
};

} // namespace engine
