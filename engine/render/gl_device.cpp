/*
 * Keeps GPU copies of textures and meshes in step with their CPU data and replays recorded draw
 * lists into offscreen targets. The expected order is beginTarget, draw, drawOverlay,
 * finishTarget, then present: draw relies on the framebuffer and viewport beginTarget leaves
 * bound, and the later steps reuse the framebuffer it made. Uploads are lazy, with bindTexture and
 * ensureMesh comparing stored versions and context ids just before drawing. The context flag and
 * counter at the top are shared with the release functions, which lets them skip handles from a
 * dead context.
 */
#include "engine/render/gl_device.hpp"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#include "engine/core/log.hpp"
#include "engine/render/gpu.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/texture.hpp"

namespace engine {

// ---- seams used by textures and meshes ----

namespace {
bool& alive() {
  static bool a = false;
  return a;
}
std::uint32_t& contextCounter() {
  static std::uint32_t id = 0;
  return id;
}
}  // namespace

bool gpu::contextAlive() { return alive(); }
// Counts only the step from dead to live: calling with true twice keeps the id, while true, false,
// true moves it from 0 to 2. The comparison has to precede the assignment, or the step would be
// missed.
void gpu::setContextAlive(bool a) {
  if (a && !alive()) ++contextCounter();
  alive() = a;
}
std::uint32_t gpu::contextId() { return contextCounter(); }

// GL hands out small integers as names, so a handle from an earlier context could match an
// unrelated object in this one. The record is cleared either way, so a second release finds
// nothing to delete.
void gpu::releaseTexture(TextureGpu& t) {
  if (alive() && t.context == contextCounter()) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.depth) glDeleteRenderbuffers(1, &t.depth);
    if (t.handle) glDeleteTextures(1, &t.handle);
  }
  t = TextureGpu{};
}

void gpu::releaseMesh(MeshGpu& m) {
  if (alive() && m.context == contextCounter()) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
  }
  m = MeshGpu{};
}

// Fills just the array matching the texture's format, bottom row first as glReadPixels delivers
// it. Without a live context or a framebuffer from the current one, both arrays stay as they were.
void gpu::readBack(const Texture& t, std::vector<std::uint8_t>& bytes, std::vector<float>& floats) {
  const TextureGpu& g = t.gpu();
  if (!alive() || !g.framebuffer || g.context != contextCounter()) return;
  GLint prev = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &prev);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (t.format() == TextureFormat::RGBA8) {
    bytes.resize(size_t(t.width()) * size_t(t.height()) * 4);
    glReadPixels(0, 0, t.width(), t.height(), GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  } else {
    floats.resize(size_t(t.width()) * size_t(t.height()) * 4);
    glReadPixels(0, 0, t.width(), t.height(), GL_RGBA, GL_FLOAT, floats.data());
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(prev));
}

// ---- shaders ----

namespace {
const char* kBatchVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
  vUV = aUV;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kBatchFs = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 frag;
void main() { frag = texture(uTex, vUV) * vColor; }
)";

// uTexST holds the texture scale in xy and the offset in zw. The normal goes through its own
// matrix because uModel would tilt it under uneven scaling.
const char* kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec4 uTexST;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = uNormalMat * aNormal;
  vUV = aUV * uTexST.xy + uTexST.zw;
  vColor = aColor;
  gl_Position = uViewProj * w;
}
)";

// Point lights fade with k squared, where k falls from 1 at the light to 0 at the range in w: at
// distance 5 with range 10, k is 0.5 and a quarter of the colour remains. The 1e-4 floors prevent
// division by zero.
const char* kMeshFs = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform int uLit;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform int uPointCount;
uniform vec4 uPointPos[4];
uniform vec3 uPointColor[4];
out vec4 frag;
void main() {
  vec4 base = texture(uTex, vUV) * uColor * vColor;
  if (uLit != 0) {
    vec3 n = normalize(vNormal);
    vec3 light = uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0);
    for (int i = 0; i < uPointCount; ++i) {
      vec3 d = uPointPos[i].xyz - vWorld;
      float dist = length(d);
      float k = clamp(1.0 - dist / max(uPointPos[i].w, 1e-4), 0.0, 1.0);
      light += uPointColor[i] * max(dot(n, d / max(dist, 1e-4)), 0.0) * k * k;
    }
    base.rgb *= light;
  }
  frag = base;
}
)";

GLuint compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log::error(std::string("shader compile failed: ") + buf);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint link(const char* vs, const char* fs) {
  GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
  if (!v || !f) {
    // Deleting the name 0 is a no-op, so whichever stage did compile is freed.
    glDeleteShader(v);
    glDeleteShader(f);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    log::error(std::string("shader link failed: ") + buf);
    glDeleteProgram(p);
    return 0;
  }
  return p;
}
}  // namespace

GlDevice::GlDevice() {
  batchProgram_ = link(kBatchVs, kBatchFs);
  meshProgram_ = link(kMeshVs, kMeshFs);
  // ok_ stays false on this path, and the owner has to check ok() before drawing. The destructor
  // still frees whichever program linked.
  if (!batchProgram_ || !meshProgram_) return;
  bl_.viewProj = glGetUniformLocation(batchProgram_, "uViewProj");
  bl_.tex = glGetUniformLocation(batchProgram_, "uTex");
  auto u = [&](const char* n) { return glGetUniformLocation(meshProgram_, n); };
  // Positional: the order must match the fields of MeshLoc, since a swapped pair would still
  // compile and send values to the wrong uniforms.
  ml_ = {u("uModel"),      u("uViewProj"), u("uNormalMat"), u("uTexST"),      u("uTex"),
         u("uColor"),      u("uLit"),      u("uLightDir"),  u("uLightColor"), u("uAmbient"),
         u("uPointCount"), u("uPointPos"), u("uPointColor")};

  glGenVertexArrays(1, &batchVao_);
  glGenBuffers(1, &batchVbo_);
  glGenBuffers(1, &batchIbo_);
  // The vertex array has to be bound first, because it records the index buffer binding and the
  // attribute layout that follow.
  glBindVertexArray(batchVao_);
  glBindBuffer(GL_ARRAY_BUFFER, batchVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                        reinterpret_cast<void*>(offsetof(BatchVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex),
                        reinterpret_cast<void*>(offsetof(BatchVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex),
                        reinterpret_cast<void*>(offsetof(BatchVertex, color)));
  glBindVertexArray(0);
  // Front faces are clockwise on screen in our frame.
  glFrontFace(GL_CW);
  ok_ = true;
}

GlDevice::~GlDevice() {
  if (!gpu::contextAlive()) return;
  if (batchVao_) glDeleteVertexArrays(1, &batchVao_);
  if (batchVbo_) glDeleteBuffers(1, &batchVbo_);
  if (batchIbo_) glDeleteBuffers(1, &batchIbo_);
  if (batchProgram_) glDeleteProgram(batchProgram_);
  if (meshProgram_) glDeleteProgram(meshProgram_);
}

// Binds t to the unit, creating or refreshing its GL copy as needed; null selects the shared white
// texture, which leaves the colours it multiplies unchanged.
void GlDevice::bindTexture(const Texture* t, int unit) {
  if (!t) t = Texture::white().get();
  TextureGpu& g = t->gpu();
  if (g.context != gpu::contextId()) {
    g = TextureGpu{};  // made under an earlier context, which took them along
    g.context = gpu::contextId();
  }
  glActiveTexture(GLenum(GL_TEXTURE0 + unit));
  // Measured before the fields are updated below. A change of size forces new storage even for a
  // target whose pixels are newer on the GPU.
  bool sizeChanged = g.glWidth != t->width() || g.glHeight != t->height();
  if (!g.handle) glGenTextures(1, &g.handle);
  glBindTexture(GL_TEXTURE_2D, g.handle);
  // Render targets drawn on the GPU keep their pixels until the CPU copy changes.
  bool upload = g.uploaded != t->version() && !(t->isRenderTarget() && g.gpuNewer && !sizeChanged);
  if (upload || sizeChanged) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (t->format() == TextureFormat::RGBA8)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width(), t->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   t->bytes().data());
    else glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA16F, t->width(), t->height(), 0, GL_RGBA, GL_FLOAT, t->floats().data());
    // Drawing into a target wouldn't update its smaller levels, so it gets none. The minifying
    // filter must follow the same choice, as a mipmap filter makes a texture without its levels
    // incomplete.
    bool mips = t->mipmaps() && !t->isRenderTarget();
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    GLint mag = t->filter() == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint min = mips ? (t->filter() == FilterMode::Point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR) : mag;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
    GLint wrap = t->wrap() == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.uploaded = t->version();
    g.glWidth = t->width();
    g.glHeight = t->height();
  }
}

// The bindTexture call comes first because the colour texture needs a handle and storage before
// it's attached. Depth has its own size fields, since bindTexture has already updated the colour
// ones by then.
void GlDevice::ensureTarget(const Texture& t) {
  bindTexture(&t, 0);
  TextureGpu& g = t.gpu();
  bool resized = g.depthWidth != t.width() || g.depthHeight != t.height();
  if (g.framebuffer && !resized) return;
  g.depthWidth = t.width();
  g.depthHeight = t.height();
  if (!g.framebuffer) glGenFramebuffers(1, &g.framebuffer);
  if (!g.depth) glGenRenderbuffers(1, &g.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, g.depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, t.width(), t.height());
  glBindFramebuffer(GL_FRAMEBUFFER, g.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.handle, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    log::error("render target " + t.name() + " is incomplete");
}

void GlDevice::beginTarget(const Texture& target, const RectF& vp, bool clearColor, bool clearDepth,
                           const Color& color) {
  ensureTarget(target);
  glBindFramebuffer(GL_FRAMEBUFFER, target.gpu().framebuffer);
  GLint x = GLint(std::lround(vp.x)), y = GLint(std::lround(vp.y));
  GLsizei w = GLsizei(std::lround(vp.width)), h = GLsizei(std::lround(vp.height));
  glViewport(x, y, w, h);
  // glClear ignores the viewport but obeys the scissor box, so this keeps the clear inside vp and
  // the rest of the target intact.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  GLbitfield bits = 0;
  if (clearColor) {
    glClearColor(color.r, color.g, color.b, color.a);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (clearDepth) {
    // Depth clears are masked by glDepthMask, so writes must be on or the old depth would survive.
    glDepthMask(GL_TRUE);
    glClearDepth(1.0);
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (bits) glClear(bits);
  glDisable(GL_SCISSOR_TEST);
}

// Marks the GPU pixels as the newest, so the next bindTexture samples them instead of uploading
// the CPU copy over them.
void GlDevice::finishTarget(const Texture& target) { target.gpu().gpuNewer = true; }

void GlDevice::finish() { glFinish(); }

// Loops because glGetError hands back one flag per call. reported_ holds the codes already logged,
// so an error repeated in each frame costs one line for the device's lifetime.
void GlDevice::checkErrors() {
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) {
    if (reported_.insert(e).second) log::error("OpenGL error " + std::to_string(e));
  }
}

// Colour is weighted by source alpha, but alpha has factors of its own so that coverage
// accumulates: alpha 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. Additive leaves the target's alpha
// as it was.
void GlDevice::setBlend(BlendMode b) {
  if (b == BlendMode::Opaque) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  if (b == BlendMode::Additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
  else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Replaces both buffers whole, so firstIndex in the draw calls counts from the start of this
// geometry's indices.
void GlDevice::uploadBatch(const FrameGeometry& g) {
  glBindVertexArray(batchVao_);
  glBindBuffer(GL_ARRAY_BUFFER, batchVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(BatchVertex)), g.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, batchIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(g.indices.size() * sizeof(std::uint32_t)), g.indices.data(),
               GL_STREAM_DRAW);
}

void GlDevice::ensureMesh(const Mesh& m) {
  MeshGpu& g = m.gpu();
  if (g.context != gpu::contextId()) {
    g = MeshGpu{};
    g.context = gpu::contextId();
  }
  if (g.vao && g.uploaded == m.version()) return;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  size_t n = m.vertices().size();
  std::vector<Vec3> fallbackNormals;
  const std::vector<Vec3>* normals = &m.normals();
  // Normals are taken all or none: a count that differs from the vertices replaces them with one
  // facing -Z. UVs and colours are padded per vertex instead, with zero and white.
  if (normals->size() != n) {
    fallbackNormals.assign(n, Vec3(0, 0, -1));
    normals = &fallbackNormals;
  }
  std::vector<float> data;
  data.reserve(n * 12);
  for (size_t i = 0; i < n; ++i) {
    const Vec3& p = m.vertices()[i];
    const Vec3& nr = (*normals)[i];
    Vec2 uv = i < m.uvs().size() ? m.uvs()[i] : Vec2(0.0f);
    Color c = i < m.colors().size() ? m.colors()[i] : Color::white();
    data.insert(data.end(), {p.x, p.y, p.z, nr.x, nr.y, nr.z, uv.x, uv.y, c.r, c.g, c.b, c.a});
  }
  std::vector<std::uint32_t> idx;
  g.ranges.clear();
  // Sub-meshes share one index buffer, and each range is a start and a count in indices: lists of
  // 6 and 3 give {0, 6} and {6, 3}.
  for (int s = 0; s < m.subMeshCount(); ++s) {
    const auto& t = m.triangles(s);
    g.ranges.push_back({std::uint32_t(idx.size()), std::uint32_t(t.size())});
    idx.insert(idx.end(), t.begin(), t.end());
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(std::uint32_t)), idx.data(), GL_STATIC_DRAW);
  // A vertex is 12 floats, 48 bytes: position at 0, normal at 12, UV at 24, colour at 32. The
  // offsets must agree with the insert above and the locations in kMeshVs.
  const GLsizei stride = 12 * sizeof(float);
  for (GLuint a = 0; a < 4; ++a) glEnableVertexAttribArray(a);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
  glBindVertexArray(0);
  g.uploaded = m.version();
}

void GlDevice::drawMesh(const DrawCall& c, const Mat4& vp, const LightSetup& lights, bool transparent) {
  // Has to run before the range check, since it fills g.ranges. An index past the last sub-mesh or
  // an empty one draws nothing and isn't counted.
  ensureMesh(*c.mesh);
  const MeshGpu& g = c.mesh->gpu();
  if (size_t(c.submesh) >= g.ranges.size() || g.ranges[size_t(c.submesh)].second == 0) return;
  glUseProgram(meshProgram_);
  const Material& m = *c.material;
  glUniformMatrix4fv(ml_.model, 1, GL_FALSE, &c.model[0][0]);
  glUniformMatrix4fv(ml_.viewProj, 1, GL_FALSE, &vp[0][0]);
  // The inverse transpose keeps normals perpendicular to their surfaces when the scale is uneven;
  // the fragment shader restores unit length.
  Mat3 nm = glm::transpose(glm::inverse(Mat3(c.model)));
  glUniformMatrix3fv(ml_.normalMat, 1, GL_FALSE, &nm[0][0]);
  Vec2 sc = m.textureScale(), of = m.textureOffset();
  glUniform4f(ml_.texST, sc.x, sc.y, of.x, of.y);
  bool textured = m.shader().kind != ShaderKind::UnlitColor;
  bindTexture(textured ? m.mainTexture().get() : nullptr, 0);
  glUniform1i(ml_.tex, 0);
  Color col = m.color();
  glUniform4f(ml_.color, col.r, col.g, col.b, col.a);
  glUniform1i(ml_.lit, m.shader().lit ? 1 : 0);
  Vec3 ld = normalizeSafe(lights.direction);
  glUniform3f(ml_.lightDir, ld.x, ld.y, ld.z);
  glUniform3f(ml_.lightColor, lights.color.r, lights.color.g, lights.color.b);
  glUniform3f(ml_.ambient, lights.ambient.r, lights.ambient.g, lights.ambient.b);
  glUniform1i(ml_.pointCount, lights.pointCount);
  if (lights.pointCount > 0) {
    glUniform4fv(ml_.pointPos, lights.pointCount, &lights.pointPosRange[0].x);
    float pc[12];
    for (int i = 0; i < lights.pointCount; ++i) {
      pc[i * 3] = lights.pointColor[i].r;
      pc[i * 3 + 1] = lights.pointColor[i].g;
      pc[i * 3 + 2] = lights.pointColor[i].b;
    }
    glUniform3fv(ml_.pointColor, lights.pointCount, pc);
  }
  // The opaque pass ignores the blend mode in c. Transparent meshes test depth without writing it,
  // so they don't hide transparent geometry drawn after them.
  setBlend(transparent ? c.blend : BlendMode::Opaque);
  glDepthMask(transparent ? GL_FALSE : GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // A mirrored model flips its winding.
  glFrontFace(glm::determinant(Mat3(c.model)) < 0.0f ? GL_CCW : GL_CW);
  glBindVertexArray(g.vao);
  auto [first, count] = g.ranges[size_t(c.submesh)];
  glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(size_t(first) * sizeof(std::uint32_t)));
  ++drawCalls_;
  // Batches in the same pass are drawn without culling, so that state and the default winding are
  // put back.
  glFrontFace(GL_CW);
  glDisable(GL_CULL_FACE);
}

// Opaque meshes go first and fill the depth buffer, which then hides transparent calls behind
// them. The transparent list is replayed in its stored order; nothing is sorted here.
void GlDevice::draw(const FrameGeometry& g, const Mat4& vp, const LightSetup& lights) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  for (const DrawCall& c : g.opaque) drawMesh(c, vp, lights, false);
  if (!g.vertices.empty()) uploadBatch(g);
  glDepthMask(GL_FALSE);
  for (const DrawCall& c : g.transparent) {
    if (c.kind == DrawCall::Kind::Mesh) {
      drawMesh(c, vp, lights, true);
      continue;
    }
    glUseProgram(batchProgram_);
    glUniformMatrix4fv(bl_.viewProj, 1, GL_FALSE, &vp[0][0]);
    glUniform1i(bl_.tex, 0);
    bindTexture(c.texture, 0);
    setBlend(c.blend);
    glBindVertexArray(batchVao_);
    glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(c.firstIndex) * sizeof(std::uint32_t)));
    ++drawCalls_;
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// Uses the framebuffer made by an earlier beginTarget on the same target and covers all of it,
// whatever viewport that call set.
void GlDevice::drawOverlay(const FrameGeometry& g, const Texture& target) {
  if (g.transparent.empty()) return;
  glBindFramebuffer(GL_FRAMEBUFFER, target.gpu().framebuffer);
  glViewport(0, 0, target.width(), target.height());
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  uploadBatch(g);
  float w = float(target.width()), h = float(target.height());
  // Maps pixels to clip space: with a width of 800, x = 0 goes to -1, 400 to 0 and 800 to 1. glm
  // indexes columns first, so vp[3] is the translation.
  Mat4 vp(1.0f);
  vp[0][0] = 2.0f / w;
  vp[1][1] = 2.0f / h;
  vp[3][0] = -1.0f;
  vp[3][1] = -1.0f;
  glUseProgram(batchProgram_);
  glUniformMatrix4fv(bl_.viewProj, 1, GL_FALSE, &vp[0][0]);
  glUniform1i(bl_.tex, 0);
  for (const DrawCall& c : g.transparent) {
    if (c.kind != DrawCall::Kind::Batch) continue;
    if (c.scissor) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(GLint(std::floor(c.scissor->x)), GLint(std::floor(c.scissor->y)),
                GLsizei(std::max(0.0f, std::ceil(c.scissor->width))),
                GLsizei(std::max(0.0f, std::ceil(c.scissor->height))));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    bindTexture(c.texture, 0);
    setBlend(c.blend);
    glBindVertexArray(batchVao_);
    glDrawElements(GL_TRIANGLES, GLsizei(c.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(size_t(c.firstIndex) * sizeof(std::uint32_t)));
    ++drawCalls_;
  }
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

void GlDevice::present(const Texture& source, int ww, int wh) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source.gpu().framebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, ww, wh);
  // Keep the aspect: letterbox when the window's shape differs from the internal one.
  float sx = float(ww) / float(source.width()), sy = float(wh) / float(source.height());
  // The smaller ratio fits both sides: a 1280x720 source in a 1280x1024 window gives s = 1, a
  // 1280x720 image and dy = (1024 - 720) / 2 = 152, leaving black bars above and below.
  float s = std::min(sx, sy);
  int dw = int(std::lround(float(source.width()) * s)), dh = int(std::lround(float(source.height()) * s));
  int dx = (ww - dw) / 2, dy = (wh - dh) / 2;
  if (dw != ww || dh != wh) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBlitFramebuffer(0, 0, source.width(), source.height(), dx, dy, dx + dw, dy + dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  checkErrors();
}

}  // namespace engine
