#include <cmath>

#include "engine/render/camera.hpp"
#include "engine/render/screen.hpp"
#include "helpers.hpp"

namespace engine {
namespace {

using rtest::SceneTest;

float distanceToRay(const Ray& r, const Vec3& p) {
  Vec3 d = p - r.origin;
  return glm::length(d - r.direction * glm::dot(d, r.direction));
}

TEST(ScreenSize, InternalResolutionFollowsTheWindowWidth) {
  struct Case {
    int w, h, iw, ih;
  } cases[] = {
      {1280, 720, 1080, 608},                                                     // 607.5 rounds to even
      {1920, 1080, 1080, 608},                                                    // 607.5 again
      {2160, 1080, 1080, 540}, {1080, 2000, 1080, 2000}, {1000, 700, 1000, 700},  // narrower windows keep their size
      {1082, 1, 1080, 1},                                                         // 0.998 rounds to 1
  };
  for (const Case& c : cases) {
    Vec2i s = Screen::internalSizeFor(c.w, c.h);
    EXPECT_EQ(s.x, c.iw) << c.w << "x" << c.h;
    EXPECT_EQ(s.y, c.ih) << c.w << "x" << c.h;
  }
}

TEST(ScreenSize, WindowPixelsMapIntoTheInternalFrameWithYUp) {
  Screen::setWindowSize(1280, 720);
  Screen::setSize(1080, 608);
  Vec2 p = Screen::windowToScreen(Vec2(0, 0));  // window top left
  EXPECT_FLOAT_EQ(p.x, 0.0f);
  EXPECT_FLOAT_EQ(p.y, 608.0f);
  p = Screen::windowToScreen(Vec2(1280, 720));
  EXPECT_FLOAT_EQ(p.x, 1080.0f);
  EXPECT_FLOAT_EQ(p.y, 0.0f);
  Vec2 back = Screen::screenToWindow(Screen::windowToScreen(Vec2(320, 100)));
  EXPECT_NEAR(back.x, 320.0f, 1e-3f);
  EXPECT_NEAR(back.y, 100.0f, 1e-3f);
  Screen::reset();
}

TEST_F(SceneTest, PlusXLandsRightAndPlusYLandsUp) {
  Vec3 right = camera->worldToScreenPoint(Vec3(3, 0, 0));
  Vec3 up = camera->worldToScreenPoint(Vec3(0, 3, 0));
  EXPECT_GT(right.x, 540.0f);
  EXPECT_NEAR(right.y, 304.0f, 1e-3f);
  EXPECT_GT(up.y, 304.0f);
  EXPECT_NEAR(up.x, 540.0f, 1e-3f);
  EXPECT_NEAR(right.z, 30.0f, 1e-4f);  // depth in front of the camera
}

TEST_F(SceneTest, ViewCentreIsViewportHalfHalf) {
  Vec3 v = camera->worldToViewportPoint(Vec3(0, 0, 0));
  EXPECT_NEAR(v.x, 0.5f, 1e-6f);
  EXPECT_NEAR(v.y, 0.5f, 1e-6f);
  EXPECT_NEAR(v.z, 30.0f, 1e-5f);
}

TEST_F(SceneTest, ViewMatrixMirrorsZIntoGlEyeSpace) {
  Mat4 v = camera->viewMatrix();
  Vec4 eye = v * Vec4(3, 2, 0, 1);
  // GL looks down -z: a point 30 in front has eye z -30; x and y keep their sense.
  EXPECT_NEAR(eye.x, 3.0f, 1e-5f);
  EXPECT_NEAR(eye.y, 2.0f, 1e-5f);
  EXPECT_NEAR(eye.z, -30.0f, 1e-4f);
  EXPECT_NEAR(glm::determinant(Mat3(v)), -1.0f, 1e-5f);
  // The GL projection of the same point agrees with the engine's conversion.
  Vec4 clip = camera->projectionMatrix() * eye;
  Vec3 ndc = Vec3(clip) / clip.w;
  Vec3 vp = camera->worldToViewportPoint(Vec3(3, 2, 0));
  EXPECT_NEAR((ndc.x + 1) * 0.5f, vp.x, 1e-5f);
  EXPECT_NEAR((ndc.y + 1) * 0.5f, vp.y, 1e-5f);
  EXPECT_GT(ndc.z, -1.0f);
  EXPECT_LT(ndc.z, 1.0f);
}

TEST_F(SceneTest, WorldToScreenToRayPassesThroughThePoint) {
  camera->transform().setEulerAngles(Vec3(10, -20, 5));
  camera->transform().setPosition(Vec3(1, 2, -25));
  const Vec3 points[] = {{0, 0, 0}, {3, -2, 1}, {-5, 4, 10}, {0.25f, 0.5f, -12}};
  for (bool ortho : {false, true}) {
    camera->orthographic = ortho;
    camera->orthographicSize = 6.0f;
    for (const Vec3& p : points) {
      Vec3 s = camera->worldToScreenPoint(p);
      Ray ray = camera->screenPointToRay(Vec2(s));
      EXPECT_LT(distanceToRay(ray, p), 1e-4f) << "ortho " << ortho;
      Vec3 back = camera->screenToWorldPoint(s);
      EXPECT_LT(distance(back, p), 1e-3f) << "ortho " << ortho;
      Vec3 vp = camera->worldToViewportPoint(p);
      EXPECT_LT(distance(camera->viewportToWorldPoint(vp), p), 1e-3f);
    }
  }
}

TEST_F(SceneTest, TurnedCameraKeepsItsRightOnTheRight) {
  // Whatever the pose, a point to the camera's right shows right of centre and one above
  // shows above: the screen frame is left-handed like the world.
  const Vec3 poses[] = {{0, 90, 0}, {0, -135, 0}, {30, 0, 0}, {0, 0, 60}, {-20, 45, 10}};
  for (const Vec3& e : poses) {
    camera->transform().setEulerAngles(e);
    Transform& t = camera->transform();
    Vec3 ahead = t.position() + t.forward() * 10.0f;
    EXPECT_GT(camera->worldToViewportPoint(ahead + t.right()).x, 0.5f + 1e-3f);
    EXPECT_GT(camera->worldToViewportPoint(ahead + t.up()).y, 0.5f + 1e-3f);
    Ray r = camera->viewportPointToRay(Vec2(0.5f));
    EXPECT_GT(glm::dot(r.direction, t.forward()), 0.9999f);
  }
}

TEST_F(SceneTest, ProjectionSwitchRestoresTheArenaViewExactly) {
  const Vec3 pos = camera->transform().position();
  const Mat4 perspective = camera->projectionMatrix();
  const Vec3 before = camera->worldToScreenPoint(Vec3(2, 1, 0));

  camera->orthographic = true;
  camera->orthographicSize = 0.35f;
  camera->transform().setPosition(Vec3(0, 0, -10));
  EXPECT_NE(camera->projectionMatrix(), perspective);
  // Half the view height is the size, at any distance.
  EXPECT_NEAR(camera->worldToViewportPoint(Vec3(0, 0.35f, 0)).y, 1.0f, 1e-5f);
  EXPECT_NEAR(camera->worldToViewportPoint(Vec3(0, 0.35f, 30)).y, 1.0f, 1e-5f);

  // Back to perspective, the orthographic size left as it is: it plays no part there.
  camera->orthographic = false;
  camera->transform().setPosition(pos);
  EXPECT_EQ(camera->projectionMatrix(), perspective);
  EXPECT_EQ(camera->worldToScreenPoint(Vec3(2, 1, 0)), before);
}

TEST_F(SceneTest, ViewportAndTargetTextureSetThePixelRectangle) {
  camera->viewport = RectF(0.5f, 0.0f, 0.5f, 0.5f);
  RectF r = camera->pixelRect();
  EXPECT_FLOAT_EQ(r.x, 540.0f);
  EXPECT_FLOAT_EQ(r.width, 540.0f);
  EXPECT_FLOAT_EQ(r.height, 304.0f);
  // The centre of the world lands in the middle of that quarter.
  Vec3 s = camera->worldToScreenPoint(Vec3(0, 0, 0));
  EXPECT_NEAR(s.x, 810.0f, 1e-3f);
  EXPECT_NEAR(s.y, 152.0f, 1e-3f);
  camera->viewport = RectF(0, 0, 1, 1);
  camera->targetTexture = Texture::createRenderTarget(64, 32);
  EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
  EXPECT_FLOAT_EQ(camera->pixelRect().width, 64.0f);
}

TEST_F(SceneTest, MainCameraAndDepthOrder) {
  GameObject* a = scene.createObject("A");
  auto* ca = a->addComponent<Camera>();
  ca->depth = -5;
  GameObject* b = scene.createObject("B");
  auto* cb = b->addComponent<Camera>();
  cb->depth = 3;
  EXPECT_EQ(Camera::main(scene), camera);
  auto all = Camera::all(scene);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], ca);
  EXPECT_EQ(all[1], camera);
  EXPECT_EQ(all[2], cb);
  // Without the tag the first enabled camera serves; disabled ones never do.
  camera->gameObject().setActive(false);
  EXPECT_EQ(Camera::main(scene), ca);
  ca->setEnabled(false);
  EXPECT_EQ(Camera::main(scene), cb);
  EXPECT_EQ(Camera::all(scene).size(), 1u);
  EXPECT_EQ(a->getComponentInChildren<Camera>(true), ca);
}

}  // namespace
}  // namespace engine
