// The interface pass: every canvas's images and text, over the scene.
#include "runtime/render/render_impl.h"

#include "runtime/ui/ui_system_impl.h"

namespace tethered {

// Draws the canvases' images and text over the finished picture in the output framebuffer.
// DrawInterface sets the GL state once, walks the elements, scales their rectangles to pixels and
// hands each to DrawImage, DrawText or both; DrawImage turns an image into one or more UiDraw
// layers, which UiQuad draws. UiQuad and DrawText share the uiVertices scratch list and the one
// vertex buffer, so a batch must be drawn before the next is built. UseUi skips rebinding the
// program that uiCurrent points to, so code that calls glUseProgram by another route has to reset
// uiCurrent, as DrawInterface does.
const UiProgram& RenderSystem::Impl::UseUi(render::UiShaderKind kind) {
  const UiProgram& p = uiPrograms[static_cast<int>(kind)];
  if (uiCurrent != &p) {
    glUseProgram(p.id);
    uiCurrent = &p;
  }
  return p;
}

// glUniform calls act on the bound program, so p must be the one UseUi has just returned. Uniform
// values belong to a program, which is why UiQuad calls this again after switching.
void RenderSystem::Impl::SetUiUniforms(const UiProgram& p, const UiDraw& d) {
  glUniform4f(p.color, d.color.r, d.color.g, d.color.b, d.color.a);
  glUniform2f(p.size, d.rect.w, d.rect.h);
  glUniform1f(p.radius, d.radius);
  glUniform1f(p.hasTex, d.texture ? 1.0f : 0.0f);
  glUniform1i(p.fillMethod, static_cast<int>(d.fill));
  glUniform1f(p.fillAmount, std::clamp(d.fillAmount, 0.0f, 1.0f));
  glUniform1i(p.fillOrigin, d.fillOrigin);
  glUniform1f(p.bevel, d.bevel);
  glUniform1f(p.softness, d.softness);
  glUniform1f(p.grey, d.grey);
}

void RenderSystem::Impl::UiQuad(const UiDraw& d) {
  using render::UiShaderKind;
  // An untextured quad with a bevel or grey is not plain: it takes the Image program with the
  // white texture bound in place of a picture.
  const bool plain = !d.texture && d.fill == FillMethod::None && d.bevel <= 0 && d.grey <= 0;
  // The order of the tests matters: a shadow stays a shadow whatever else is set, and a fill wins
  // over a texture or a bevel.
  const UiShaderKind kind = d.mode == 2                  ? UiShaderKind::Shadow
                            : plain                      ? UiShaderKind::Flat
                            : d.fill != FillMethod::None ? UiShaderKind::Fill
                                                         : UiShaderKind::Image;
  glBindTexture(GL_TEXTURE_2D, d.texture ? d.texture : whiteTexture);
  SetUiUniforms(UseUi(kind), d);
  // A shadow spreads past its rectangle, so its quad grows by the blur.
  const float grow = d.mode == 2 ? d.softness * 2 : 0;
  const float qx0 = d.rect.x - grow, qy0 = d.rect.y - grow;
  const float qx1 = d.rect.x + d.rect.w + grow, qy1 = d.rect.y + d.rect.h + grow;
  // Corners of a part of the quad, with the picture's and the rectangle's coordinates there.
  std::vector<UiVertex>& v = uiVertices;
  v.clear();
  // Picture coordinates run over the grown quad, while the last two values are pixels from the
  // rectangle's own corner and go negative in a shadow's margin. Both depend only on x and y, so
  // pieces cut from one quad meet without a seam.
  auto part = [&](float x0, float y0, float x1, float y1) {
    auto at = [&](float x, float y) {
      return UiVertex{x,
                      y,
                      d.uv.x + (x - qx0) / (qx1 - qx0) * d.uv.w,
                      d.uv.y + (y - qy0) / (qy1 - qy0) * d.uv.h,
                      x - d.rect.x,
                      y - d.rect.y};
    };
    v.insert(v.end(), {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y0), at(x1, y1), at(x0, y1)});
  };
  auto draw = [&] {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(UiVertex)), v.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    ++stats.drawCalls;
  };
  // Most of a large panel's pixels lie where its edge changes nothing: beyond the rounded
  // corners, the edge's fade or blur and a bevel's rim. Those go to a program without the edge
  // (on a software rasteriser the interface's pixels are a third of the frame); the edge's own
  // program draws the frame round them.
  constexpr float kInsideMinPixels = 8000;  // below this the second draw costs more than it saves
  const float r = std::clamp(d.radius, 0.0f, std::min(d.rect.w, d.rect.h) * 0.5f);
  const float edge = kind == UiShaderKind::Shadow  ? d.softness
                     : kind == UiShaderKind::Image ? 5.0f  // the rim
                                                   : 0.5f;
  // The inside starts past the corner radius, the edge and one spare pixel. A flat 400 by 200
  // panel with radius 20 gives in = 21.5 and an inside of 357 by 157, or 56049 pixels, so it is
  // split. At 120 by 60 with radius 10 the inside is 97 by 37, or 3589, and one quad does it all.
  const float in = r + edge + 1;
  const float ix0 = d.rect.x + in, iy0 = d.rect.y + in;
  const float ix1 = d.rect.x + d.rect.w - in, iy1 = d.rect.y + d.rect.h - in;
  if (kind == UiShaderKind::Fill || ix1 <= ix0 || iy1 <= iy0 ||
      (ix1 - ix0) * (iy1 - iy0) < kInsideMinPixels) {
    part(qx0, qy0, qx1, qy1);
    draw();
    return;
  }
  // Two full-width strips take the corners and two side pieces fit between them. The pieces must
  // not overlap, or a translucent panel would be blended twice there.
  part(qx0, qy0, qx1, iy0);
  part(qx0, iy1, qx1, qy1);
  part(qx0, iy0, ix0, iy1);
  part(ix1, iy0, qx1, iy1);
  draw();
  v.clear();
  SetUiUniforms(UseUi(kind == UiShaderKind::Image ? UiShaderKind::Inside : UiShaderKind::Solid), d);
  part(ix0, iy0, ix1, iy1);
  draw();
}

void RenderSystem::Impl::DrawImage(GameObject& o, Image& img, Rect rect, float scale) {
  const float alpha = img.color.a * img.CanvasAlpha();
  if (alpha <= 0.002f) return;
  GpuTexture tex = Texture(img.picture, true);
  if (tex.id && img.preserveAspect && tex.width > 0 && tex.height > 0) {
    // Fits the picture inside the rectangle and centres it. A 200 by 100 picture (ta = 2) in a 300
    // by 100 rectangle (ra = 3) becomes 200 wide and moves 50 to the right.
    const float ta = static_cast<float>(tex.width) / tex.height,
                ra = rect.w / std::max(rect.h, 1e-3f);
    if (ra > ta) {
      const float w = rect.h * ta;
      rect.x += (rect.w - w) * 0.5f, rect.w = w;
    } else {
      const float h = rect.w / ta;
      rect.y += (rect.h - h) * 0.5f, rect.h = h;
    }
  }
  UiDraw d;
  d.color = {img.color.r, img.color.g, img.color.b, alpha};
  d.rect = rect;
  d.radius = std::max(img.cornerRadius, 0.0f) * scale;
  d.texture = tex.id;
  d.fill = img.fillMethod;
  d.fillAmount = img.fillMethod == FillMethod::None ? 1 : img.fillAmount;
  d.fillOrigin = img.fillOrigin;

  const Button* button = o.GetComponent<Button>();
  // A button is built from back to front: shadow, darker base, then the face. The shadow and base
  // are copied from d before the face is shifted, so pressing moves the face against a base that
  // stays put.
  if (button && button->Enabled()) {
    const float lip = Lip(rect.h, scale);
    const bool pressed = button->Pressed() && button->interactable;
    if (!button->interactable) {
      d.grey = 0.6f;
      d.color.a *= 0.85f;
    }
    UiDraw shadow = d;
    shadow.mode = 2;
    shadow.texture = 0;
    shadow.fill = FillMethod::None;
    shadow.color = {0, 0, 0, 0.3f * d.color.a};
    shadow.softness = 5 * scale;
    // Lower y is lower on the screen. With a lip of 10 and scale 1 the shadow falls 13 pixels when
    // released and 6 when pressed, so a pressed button looks closer to the surface.
    shadow.rect.y -= (pressed ? lip * 0.3f : lip) + 3 * scale;
    if (d.fill == FillMethod::None) UiQuad(shadow);
    if (!tex.id && d.fill == FillMethod::None) {
      UiDraw base = d;
      base.color = {d.color.r * 0.6f, d.color.g * 0.6f, d.color.b * 0.6f, d.color.a};
      base.rect.y -= lip;
      UiQuad(base);
    }
    d.bevel = tex.id ? 0.4f : 1.0f;
    if (pressed) {
      // The face covers four fifths of the lip, leaving a thin strip of the base in view.
      // DrawInterface moves labels and children by the same 0.8, and the two must stay equal.
      d.rect.y -= lip * 0.8f;
      d.color = {d.color.r * 0.85f, d.color.g * 0.85f, d.color.b * 0.85f, d.color.a};
    }
  }
  UiQuad(d);
}

void RenderSystem::Impl::DrawText(Text& text, Rect rect, float scale) {
  if (text.text.empty()) return;
  const float alpha = text.color.a * text.CanvasAlpha();
  if (alpha <= 0.002f) return;
  FontAtlas& f = FontFor(text.bold);
  if (!f.font.Loaded()) return;
  // Text grows and shrinks with its element, like images do, and never spills its box.
  const float px = render::FitTextSize(f.font, text.text, text.fontSize * scale, rect);
  if (px < 1) return;
  const auto glyphs = render::LayoutText(f.font, text.text, px, rect, text.alignment);
  if (glyphs.empty()) return;
  // Comes after the layout so that glyphs it may have added to the atlas reach the texture before
  // drawing.
  SyncAtlas(f);
  const float k = px / render::Font::kBakeSize;
  std::vector<UiVertex>& verts = uiVertices;
  auto build = [&](float dx, float dy) {
    verts.clear();
    for (const auto& g : glyphs) {
      const float x0 = g.x0 + dx, y0 = g.y0 + dy, x1 = g.x1 + dx, y1 = g.y1 + dy;
      verts.insert(verts.end(), {{x0, y0, g.u0, g.v0, 0, 0},
                                 {x1, y0, g.u1, g.v0, 0, 0},
                                 {x1, y1, g.u1, g.v1, 0, 0},
                                 {x0, y0, g.u0, g.v0, 0, 0},
                                 {x1, y1, g.u1, g.v1, 0, 0},
                                 {x0, y1, g.u0, g.v1, 0, 0}});
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(UiVertex)),
                 verts.data(), GL_STREAM_DRAW);
  };
  // SyncAtlas returns without binding anything when the atlas is up to date, so the bind is needed
  // here.
  glBindTexture(GL_TEXTURE_2D, f.texture);
  // The distance around a glyph that its padding in the atlas can cover, in screen pixels less
  // half a pixel. The shadow's blur and the outline are capped by it; the std::max in those clamps
  // keeps the upper bound from falling below the lower one for tiny text.
  const float maxReach = render::Font::kPadding * k - 0.5f;
  const bool outline = text.outline.a > 0;
  if (!outline && Luma(text.color) > 0.6f) {
    // Light labels get a soft drop shadow so they stay readable over the 3D scene.
    const UiProgram& p = UseUi(render::UiShaderKind::TextShadow);
    glUniform1f(p.sdfScale, k);
    glUniform4f(p.color, 0, 0, 0, 0.35f * alpha);
    glUniform1f(p.softness, std::clamp(px * 0.05f, 0.8f, std::max(maxReach, 0.8f)));
    glUniform1f(p.outlineWidth, 0);
    // The shadow goes right and down: at px = 40 by 1.2 and 2 pixels. It is drawn before the
    // second build call refills the shared vertices.
    build(px * 0.03f, -px * 0.05f);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
    ++stats.drawCalls;
  }
  const UiProgram& p =
      UseUi(outline ? render::UiShaderKind::TextOutline : render::UiShaderKind::Text);
  glUniform1f(p.sdfScale, k);
  glUniform4f(p.color, text.color.r, text.color.g, text.color.b, alpha);
  glUniform1f(p.softness, 0);
  glUniform4f(p.outlineColor, text.outline.r, text.outline.g, text.outline.b,
              text.outline.a * text.CanvasAlpha());
  glUniform1f(p.outlineWidth, outline ? std::clamp(px * 0.08f, 1.0f, std::max(maxReach, 1.0f)) : 0);
  build(0, 0);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
  ++stats.drawCalls;
}

void RenderSystem::Impl::DrawInterface() {
  auto* ui = dynamic_cast<UISystemImpl*>(&engine.Get<UISystem>());
  if (!ui) return;
  glBindFramebuffer(GL_FRAMEBUFFER, OutputFbo());
  glViewport(0, 0, outputW, outputH);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  // Alpha gets its own factors so that the output stays opaque. Half-transparent paint over alpha
  // 1 gives 0.5 + 1 * 0.5 = 1; with the colour factors it would give 0.25 + 0.5 = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glActiveTexture(GL_TEXTURE0);
  for (const UiProgram& p : uiPrograms) {
    glUseProgram(p.id);
    glUniform1i(p.tex, 0);
    glUniform2f(p.screen, static_cast<float>(outputW), static_cast<float>(outputH));
  }
  // The loop has bound programs without UseUi, so the remembered one is cleared and the first draw
  // binds its own.
  uiCurrent = nullptr;
  // The interface lays out for the size it was told; stretch that onto the drawable.
  const Vec2 screen = ui->ScreenSize();
  // A layout made for 1920 by 1080 on a 960 by 540 drawable gives 0.5 for both. An empty screen
  // size falls back to 1 rather than dividing by zero.
  const float sx = screen.x > 0 ? outputW / screen.x : 1,
              sy = screen.y > 0 ? outputH / screen.y : 1;
  const float scale = ui->Scale() * sy;
  ui->ForEachElement([&](GameObject& o, const Rect& r, float pixelScale) {
    Image* img = o.GetComponent<Image>();
    Text* text = o.GetComponent<Text>();
    if (!img && !text) return;
    Rect rect{r.x * sx, r.y * sy, r.w * sx, r.h * sy};
    // The vertical margin keeps an element just past the top edge, whose shadow can still reach
    // into view. Skipped elements are not counted in the statistics.
    if (rect.x > outputW || rect.y > outputH + 16 * scale || rect.x + rect.w < 0 ||
        rect.y + rect.h < -16 * scale)
      return;
    ++stats.uiElements;
    // A pressed button sinks, and what it holds (its label, icons) sinks with it; the
    // button's own image does its sinking in DrawImage.
    float sink = 0;
    // The walk starts at the parent and stops at the nearest pressed button that has an image, so
    // nested buttons do not add up. The lip comes from that button's height and scale, not this
    // element's.
    for (const GameObject* p = o.Parent(); p; p = p->Parent()) {
      const Button* b = p->GetComponent<Button>();
      if (b && b->Enabled() && b->Pressed() && b->interactable && p->GetComponent<Image>()) {
        sink = Lip(ui->ScreenRect(*p).h * sy, ui->PixelScale(*p) * sy) * 0.8f;
        break;
      }
    }
    rect.y -= sink;
    const float own = pixelScale * sy;
    if (img && img->Enabled()) DrawImage(o, *img, rect, own);
    if (text && text->Enabled()) {
      Rect textRect = rect;
      // DrawImage gets its rectangle by value, so its shift is not seen here; text on the button's
      // own object needs the same shift again.
      if (const Button* b = o.GetComponent<Button>();
          b && b->Enabled() && b->Pressed() && b->interactable && img)
        textRect.y -= Lip(rect.h, own) * 0.8f;
      DrawText(*text, textRect, own);
    }
  });
  // Only blending is switched back. Depth testing and culling stay off, and the interface's vertex
  // array stays bound.
  glDisable(GL_BLEND);
}

}  // namespace tethered
