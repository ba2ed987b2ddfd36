// The primitive shapes. Every surface is laid out as a grid of rows and columns whose row direction
// crossed with its column direction points outwards; each grid cell becomes the triangles
// (p00, p10, p11) and (p00, p11, p01), so cross(b - a, c - a) points outwards too and the corners run
// clockwise seen from outside.
#include <cmath>
#include <functional>

#include <glm/gtc/constants.hpp>

#include "engine/render/Mesh.h"

namespace engine {

namespace {
// One corner as a shape's callback returns it; Builder splits it into the separate arrays that
// Mesh keeps.
struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
};

// Collects the surfaces of one shape. Grid and Disc may be called repeatedly and append to the
// same arrays; Finish moves the arrays out, so it comes last and once.
struct Builder {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    std::vector<uint32_t> indices;

    uint32_t Add(const Vertex& v) {
        positions.push_back(v.position);
        normals.push_back(v.normal);
        uvs.push_back(v.uv);
        return static_cast<uint32_t>(positions.size() - 1);
    }

    // Skips triangles that collapse at a pole or an apex.
    void Triangle(uint32_t a, uint32_t b, uint32_t c) {
        // The cross product's length is twice the area, so this drops triangles whose doubled area
        // is below 1e-7. Legs of 1e-4 already fall under it (1e-8, squared 1e-16), which limits
        // how small a shape can be built.
        glm::vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (glm::dot(n, n) < 1e-14f) return;
        indices.insert(indices.end(), {a, b, c});
    }

    // Vertices are stored row by row from base on, so a grid added after others indexes its own
    // corners. A 2 x 2 grid in an empty builder gives corners 0 to 3 and the triangles (0, 2, 3)
    // and (0, 3, 1).
    void Grid(int rows, int cols, const std::function<Vertex(int, int)>& at) {
        uint32_t base = static_cast<uint32_t>(positions.size());
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                Add(at(r, c));
        auto idx = [&](int r, int c) { return base + static_cast<uint32_t>(r * cols + c); };
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < cols; ++c) {
                Triangle(idx(r, c), idx(r + 1, c), idx(r + 1, c + 1));
                Triangle(idx(r, c), idx(r + 1, c + 1), idx(r, c + 1));
            }
    }

    // A disc at height y facing up (+Y) or down.
    void Disc(float radius, float y, int segments, bool facesUp) {
        glm::vec3 n(0.f, facesUp ? 1.f : -1.f, 0.f);
        // Caps get their own vertices even where they meet a side wall, since the normals differ
        // and the edge must stay sharp.
        uint32_t centre = Add({{0.f, y, 0.f}, n, {0.5f, 0.5f}});
        uint32_t first = static_cast<uint32_t>(positions.size());
        // The rim's first point is repeated at i == segments, so the last triangle can use b = a +
        // 1 without wrapping.
        for (int i = 0; i <= segments; ++i) {
            float phi = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
            glm::vec3 p(radius * std::sin(phi), y, radius * std::cos(phi));
            Add({p, n, {0.5f + 0.5f * std::sin(phi), 0.5f - 0.5f * std::cos(phi)}});
        }
        for (int i = 0; i < segments; ++i) {
            uint32_t a = first + static_cast<uint32_t>(i), b = a + 1;
            // From +Z towards +X, cross(a - centre, b - a) points up; swapping the two rim corners
            // turns the face down.
            if (facesUp)
                Triangle(centre, a, b);
            else
                Triangle(centre, b, a);
        }
    }

    // Order matters: SetTriangles drops indices beyond the vertices set so far, and
    // RecalculateTangents reads the normals, uv and indices.
    std::shared_ptr<Mesh> Finish(const char* name) {
        auto mesh = std::make_shared<Mesh>(name);
        mesh->SetVertices(std::move(positions));
        mesh->SetNormals(std::move(normals));
        mesh->SetUv(std::move(uvs));
        mesh->SetTriangles(std::move(indices));
        mesh->RecalculateTangents();
        return mesh;
    }
};

// Longitude runs from +Z towards +X (clockwise seen from above), as the world's yaw does.
glm::vec3 Around(float phi) {
    return {std::sin(phi), 0.f, std::cos(phi)};
}
// Phi(4, 16) is a quarter turn, which Around maps to +X. Column c == segments lands back on column
// 0 but carries u = 1, so the texture doesn't run backwards across the seam.
float Phi(int c, int segments) {
    return glm::two_pi<float>() * static_cast<float>(c) / static_cast<float>(segments);
}
} // namespace

std::shared_ptr<Mesh> Mesh::MakeBox(glm::vec3 size) {
    Builder b;
    struct Face {
        glm::vec3 normal, rowDir, colDir;
    };
    // rowDir x colDir = normal; the column direction is "right" seen from outside.
    const Face faces[] = {
        {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
    };
    // Four corners per face, 24 in all, so that each face keeps a flat normal.
    for (const Face& f : faces) {
        b.Grid(2, 2, [&](int r, int c) {
            // r and c of 0 or 1 become -0.5 or 0.5 along the face's directions. On the +Z face r =
            // 0, c = 0 gives (0.5, -0.5, 0.5) before scaling, with uv (0, 1): v is 1 at the bottom
            // and 0 at the top.
            glm::vec3 unit = f.normal * 0.5f + f.rowDir * (static_cast<float>(r) - 0.5f) +
                             f.colDir * (static_cast<float>(c) - 0.5f);
            return Vertex{unit * size, f.normal, {static_cast<float>(c), 1.f - static_cast<float>(r)}};
        });
    }
    return b.Finish("Box");
}

std::shared_ptr<Mesh> Mesh::MakeSphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    // Rows run from the top pole to the bottom one. A pole is a whole row of coincident points,
    // and Triangle drops the cell halves that collapse there: the default 16 x 10 sphere has 187
    // vertices and 288 triangles instead of 320.
    b.Grid(rings + 1, segments + 1, [&](int r, int c) {
        float theta = glm::pi<float>() * static_cast<float>(r) / static_cast<float>(rings);
        glm::vec3 n = Around(Phi(c, segments)) * std::sin(theta) + glm::vec3(0.f, std::cos(theta), 0.f);
        return Vertex{n * radius,
                      n,
                      {static_cast<float>(c) / static_cast<float>(segments),
                       static_cast<float>(r) / static_cast<float>(rings)}};
    });
    return b.Finish("Sphere");
}

std::shared_ptr<Mesh> Mesh::MakeCylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    const float h = height * 0.5f;
    // Row 0 is the top edge, so the row direction points down and, crossed with the column
    // direction, outwards.
    b.Grid(2, segments + 1, [&](int r, int c) {
        glm::vec3 n = Around(Phi(c, segments));
        return Vertex{n * radius + glm::vec3(0.f, r == 0 ? h : -h, 0.f),
                      n,
                      {static_cast<float>(c) / static_cast<float>(segments), static_cast<float>(r)}};
    });
    b.Disc(radius, h, segments, true);
    b.Disc(radius, -h, segments, false);
    return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> Mesh::MakeCone(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    const float h = height * 0.5f;
    // Row 0 repeats the tip once per column, because each side triangle needs its own tip normal.
    b.Grid(2, segments + 1, [&](int r, int c) {
        // The tip takes the normal of the middle of the triangle it belongs to.
        float phi = Phi(c, segments) + (r == 0 ? glm::pi<float>() / static_cast<float>(segments) : 0.f);
        glm::vec3 side = Around(phi);
        // The slant falls by height while it moves out by radius, so (height, radius) in (outward,
        // up) is square to it. Radius 0.5 and height 1 give about (0.894, 0.447).
        glm::vec3 n = glm::normalize(side * height + glm::vec3(0.f, radius, 0.f));
        glm::vec3 p = r == 0 ? glm::vec3(0.f, h, 0.f) : side * radius + glm::vec3(0.f, -h, 0.f);
        return Vertex{p, n, {static_cast<float>(c) / static_cast<float>(segments), static_cast<float>(r)}};
    });
    b.Disc(radius, -h, segments, false);
    return b.Finish("Cone");
}

std::shared_ptr<Mesh> Mesh::MakeCapsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    // An odd ring count rounds down: 11 rings give 5 steps per hemisphere, as 10 do.
    const int half = std::max(rings / 2, 1);
    // The height includes both caps. A height below the diameter gives offset 0 and so a full
    // sphere, taller than asked.
    const float offset = std::max(height * 0.5f - radius, 0.f);
    Builder b;
    // Two hemispheres, each with its own equator row; the rows between them form the straight band.
    const int rows = 2 * (half + 1);
    b.Grid(rows, segments + 1, [&](int r, int c) {
        const bool upper = r <= half;
        // Rows half and half + 1 share the equator angle and differ only in offset. With half = 5,
        // rows 5 and 6 both use step 5, and row 11 reaches the bottom pole at step 10.
        const int step = upper ? r : r - 1;
        float theta = glm::half_pi<float>() * static_cast<float>(step) / static_cast<float>(half);
        glm::vec3 n = Around(Phi(c, segments)) * std::sin(theta) + glm::vec3(0.f, std::cos(theta), 0.f);
        glm::vec3 p = n * radius + glm::vec3(0.f, upper ? offset : -offset, 0.f);
        // v follows the height rather than the angle, so the texture isn't squeezed on the
        // straight band.
        float v = 0.5f - p.y / std::max(height, 1e-6f);
        return Vertex{p, n, {static_cast<float>(c) / static_cast<float>(segments), v}};
    });
    return b.Finish("Capsule");
}

std::shared_ptr<Mesh> Mesh::MakePlane(float size, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    Builder b;
    const float step = size / static_cast<float>(subdivisions);
    // Rows run along +Z and columns along +X, whose cross product is +Y. The defaults give 121
    // vertices one unit apart, from -5 to 5.
    b.Grid(subdivisions + 1, subdivisions + 1, [&](int r, int c) {
        glm::vec3 p(-size * 0.5f + static_cast<float>(c) * step, 0.f,
                    -size * 0.5f + static_cast<float>(r) * step);
        float s = static_cast<float>(subdivisions);
        return Vertex{p, {0.f, 1.f, 0.f}, {static_cast<float>(c) / s, 1.f - static_cast<float>(r) / s}};
    });
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> Mesh::MakeQuad(float size) {
    Builder b;
    // Rows go up and columns towards +X, and their cross product is -Z, the side the quad is seen
    // from.
    b.Grid(2, 2, [&](int r, int c) {
        glm::vec3 p((static_cast<float>(c) - 0.5f) * size, (static_cast<float>(r) - 0.5f) * size, 0.f);
        return Vertex{p, {0.f, 0.f, -1.f}, {static_cast<float>(c), 1.f - static_cast<float>(r)}};
    });
    return b.Finish("Quad");
}

} // namespace engine
