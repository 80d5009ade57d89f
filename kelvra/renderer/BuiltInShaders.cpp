// Sources of the built-in programs. Every fragment stage reads the varyings vColor (vertex
// colour), vTex1 (texture coordinate) and vTex2 (mask coordinate); the text stage passes vText
// and vOutline instead of vColor.
#include "renderer/BuiltInShaders.h"

namespace ks::renderer {

namespace {

// Position through both matrices, colour = "Diffuse" x "Color".
const char kStandardVertex[] = R"(
attribute vec3 Position;
attribute vec4 Diffuse;
attribute vec2 Tex1;
attribute vec2 Tex2;
uniform mat4 Projection;
uniform mat4 Modelview;
uniform vec4 Color;
varying vec4 vColor;
varying vec2 vTex1;
varying vec2 vTex2;
void main()
{
    vColor = Diffuse * Color;
    vTex1 = Tex1;
    vTex2 = Tex2;
    gl_Position = Projection * Modelview * vec4(Position, 1.0);
}
)";

// No per-vertex colour: colour = "Color".
const char kPositionTextureVertex[] = R"(
attribute vec3 Position;
attribute vec2 Tex1;
uniform mat4 Projection;
uniform mat4 Modelview;
uniform vec4 Color;
varying vec4 vColor;
varying vec2 vTex1;
void main()
{
    vColor = Color;
    vTex1 = Tex1;
    gl_Position = Projection * Modelview * vec4(Position, 1.0);
}
)";

// Colour = "Diffuse" alone.
#define KS_VERTEX_COLOUR_STAGE(extra)                                \
    "attribute vec3 Position;\n"                                    \
    "attribute vec4 Diffuse;\n"                                     \
    "attribute vec2 Tex1;\n"                                        \
    "attribute vec2 Tex2;\n"                                        \
    "uniform mat4 Projection;\n"                                    \
    "uniform mat4 Modelview;\n"                                     \
    "varying vec4 vColor;\n"                                        \
    "varying vec2 vTex1;\n"                                         \
    "varying vec2 vTex2;\n"                                         \
    "void main()\n"                                                 \
    "{\n"                                                           \
    "    vColor = Diffuse;\n"                                       \
    "    vTex1 = Tex1;\n"                                           \
    "    vTex2 = Tex2;\n"                                           \
    "    gl_Position = Projection * Modelview * vec4(Position, 1.0);\n" extra "}\n"

// The macro's extra text is spliced in just before the closing brace of main, so an empty string
// gives the plain stage. The "lines" program pairs it with the colour-only fragment stage, so line
// colour comes from "Diffuse" alone and no "Color" uniform applies.
const char kVertexColourVertex[] = KS_VERTEX_COLOUR_STAGE("");
// Adds a fixed point size of 5.0 inside main. Otherwise it is the same stage as the one above, so
// "points" takes its colour from "Diffuse" alone, just as "lines" does.
const char kPointsVertex[] = KS_VERTEX_COLOUR_STAGE("    gl_PointSize = 5.0;\n");

// Text colour = "Diffuse", outline colour = "Specular".
const char kTextVertex[] = R"(
attribute vec3 Position;
attribute vec4 Diffuse;
attribute vec4 Specular;
attribute vec2 Tex1;
attribute vec2 Tex2;
uniform mat4 Projection;
uniform mat4 Modelview;
varying vec4 vText;
varying vec4 vOutline;
varying vec2 vTex1;
varying vec2 vTex2;
void main()
{
    vText = Diffuse;
    vOutline = Specular;
    vTex1 = Tex1;
    vTex2 = Tex2;
    gl_Position = Projection * Modelview * vec4(Position, 1.0);
}
)";

// The declarations most fragment stages share.
#define KS_FRAGMENT_HEAD                  \
    "varying lowp vec4 vColor;\n"         \
    "varying mediump vec2 vTex1;\n"       \
    "varying mediump vec2 vTex2;\n"       \
    "uniform lowp sampler2D Texture1;\n"  \
    "uniform lowp sampler2D Texture2;\n"  \
    "uniform lowp vec4 Color2;\n"

// Filter programs: the screen size in pixels and their parameters.
#define KS_FILTER_HEAD                    \
    KS_FRAGMENT_HEAD                      \
    "uniform highp float ScreenW;\n"      \
    "uniform highp float ScreenH;\n"      \
    "uniform highp float FType1;\n"       \
    "uniform highp float FType2;\n"       \
    "uniform int Type1;\n"

// Texel times vColor, which with the standard vertex stage is Diffuse × Color. "Texture2" and
// "Color2" are declared by the shared head but not read here. A compiler may drop uniforms a stage
// never uses, so their locations can come back as -1 for this program.
const char kDefaultUIFragment[] = KS_FRAGMENT_HEAD R"(
void main()
{
    gl_FragColor = texture2D(Texture1, vTex1) * vColor;
}
)";

// Declares only vColor and vTex1 because its vertex stage, the one without per-vertex colour,
// writes only those two. A fragment stage must not read a varying its vertex stage leaves
// unwritten, which is why this stage skips the shared head.
const char kVertexPTFragment[] = R"(
varying lowp vec4 vColor;
varying mediump vec2 vTex1;
uniform lowp sampler2D Texture1;
void main()
{
    gl_FragColor = texture2D(Texture1, vTex1) * vColor;
}
)";

// Reads no texture, so nothing needs binding. Three programs share it: "NoTexture" (colour =
// Diffuse × Color), "lines" and "points" (colour = Diffuse).
const char kColourFragment[] = R"(
varying lowp vec4 vColor;
void main()
{
    gl_FragColor = vColor;
}
)";

// A per-channel mix(vColor.rgb, t.rgb, Color2.rgb). For example, Color2.r = 0.25, t.r = 1 and
// vColor.r = 0 give 0.25. Alpha ignores "Color2" and is texel alpha × vertex alpha.
const char kInterpolateFragment[] = KS_FRAGMENT_HEAD R"(
void main()
{
    lowp vec4 t = texture2D(Texture1, vTex1);
    gl_FragColor = vec4(t.rgb * Color2.rgb + vColor.rgb * (1.0 - Color2.rgb), t.a * vColor.a);
}
)";

// Multiplies the coloured texel's alpha by the alpha of "Texture2" sampled at the mask coordinate.
// A mask alpha of 0.5 halves the opacity, and 0 hides the fragment; the colour channels are not
// changed.
const char kMaskAlphaUIFragment[] = KS_FRAGMENT_HEAD R"(
void main()
{
    lowp vec4 c = texture2D(Texture1, vTex1) * vColor;
    c.a *= texture2D(Texture2, vTex2).a;
    gl_FragColor = c;
}
)";

const char kMaskOverlayUIFragment[] = KS_FRAGMENT_HEAD R"(
void main()
{
    lowp vec4 c = texture2D(Texture1, vTex1) * vColor;
    lowp vec4 m = texture2D(Texture2, vTex2);
    gl_FragColor = vec4(c.rgb * (1.0 - m.a) + m.rgb * m.a, c.a);
}
)";

// c = (texel + vertex colour) × Color2, and w - 0.5 = (0.4·Color2.r, 0.5·Color2.g, 0.1·Color2.b).
// For example, with white "Color2", texel 0.75 grey and vertex colour black: c - 0.5 = 0.25 on
// each channel, the dot product is 0.25 × 1.0, and grey = 1.0. Alpha also takes the mask's alpha
// from "Texture2".
const char kGrayUIFragment[] = KS_FRAGMENT_HEAD R"(
void main()
{
    lowp vec4 t = texture2D(Texture1, vTex1);
    lowp vec4 m = texture2D(Texture2, vTex2);
    lowp vec3 c = t.rgb * Color2.rgb + vColor.rgb * Color2.rgb;
    lowp vec3 w = vec3(0.4 * Color2.r + 0.5, 0.5 * Color2.g + 0.5, 0.1 * Color2.b + 0.5);
    lowp float grey = 4.0 * dot(c - 0.5, w - 0.5);
    gl_FragColor = vec4(grey, grey, grey, t.a * vColor.a * m.a);
}
)";

// The Live2D programs sample "Texture2" at the texture coordinate when the mask coordinate's
// x is not 0.
#define KS_LIVE2D_TEXEL                                    \
    "lowp vec4 Live2DTexel()\n"                            \
    "{\n"                                                  \
    "    if (vTex2.x == 0.0)\n"                            \
    "        return texture2D(Texture1, vTex1);\n"         \
    "    return texture2D(Texture2, vTex1);\n"             \
    "}\n"

// Live2DTexel picks the texture per fragment by testing vTex2.x with an exact 0.0 compare. So
// every vertex of a triangle should carry the same selector; mixed values would interpolate and
// switch textures partway across it. Both textures are sampled at vTex1.
const char kLive2DFragment[] = KS_FRAGMENT_HEAD KS_LIVE2D_TEXEL R"(
void main()
{
    gl_FragColor = Live2DTexel() * vColor;
}
)";

// Unlike "GrayUI", it subtracts Color2.rgb rather than 0.5, weights by (0.4·r, 0.5·g, 0.1·b) of
// "Color2" directly, and takes no mask alpha. With white "Color2", texel 1.0 and vertex colour
// 0.25: c - 1 = 0.25 per channel, the dot product is 0.25, and grey = 1.0.
const char kLive2DGrayFragment[] = KS_FRAGMENT_HEAD KS_LIVE2D_TEXEL R"(
void main()
{
    lowp vec4 t = Live2DTexel();
    lowp vec3 c = t.rgb * Color2.rgb + vColor.rgb * Color2.rgb;
    lowp float grey = 4.0 * dot(c - Color2.rgb, vec3(0.4 * Color2.r, 0.5 * Color2.g, 0.1 * Color2.b));
    gl_FragColor = vec4(grey, grey, grey, t.a * vColor.a);
}
)";

// The same colour mix as "Interpolate", but alpha is texel alpha × Color2.a, so the vertex
// colour's alpha plays no part.
const char kLive2DInterpolateFragment[] = KS_FRAGMENT_HEAD KS_LIVE2D_TEXEL R"(
void main()
{
    lowp vec4 t = Live2DTexel();
    gl_FragColor = vec4(t.rgb * Color2.rgb + vColor.rgb * (1.0 - Color2.rgb), t.a * Color2.a);
}
)";

// Adds the vertex colour to the texel instead of multiplying, so channels can go past 1.0; alpha
// is still a product.
const char kLive2DAddFragment[] = KS_FRAGMENT_HEAD KS_LIVE2D_TEXEL R"(
void main()
{
    lowp vec4 t = Live2DTexel();
    gl_FragColor = vec4(t.rgb + vColor.rgb, t.a * vColor.a);
}
)";

// Texel (i, j) steps of "FType1" texels away.
#define KS_NEIGHBOUR                                                                 \
    "lowp vec4 Neighbour(float i, float j)\n"                                        \
    "{\n"                                                                            \
    "    return texture2D(Texture1, vTex1 + vec2(i * FType1 / ScreenW, j * FType1 / ScreenH));\n" \
    "}\n"

// The weights are 1 for the centre, 1 for each corner and 2 for each edge: 1 + 4 + 8 = 13, hence
// the division. "FType1" spaces the taps in pixels of a ScreenW × ScreenH target; for example,
// FType1 = 2 samples two pixels away.
const char kBlurFragment[] = KS_FILTER_HEAD KS_NEIGHBOUR R"(
void main()
{
    mediump vec4 sum = Neighbour(0.0, 0.0)
        + Neighbour(-1.0, -1.0) + Neighbour(1.0, -1.0) + Neighbour(-1.0, 1.0) + Neighbour(1.0, 1.0)
        + 2.0 * (Neighbour(-1.0, 0.0) + Neighbour(1.0, 0.0) + Neighbour(0.0, -1.0) + Neighbour(0.0, 1.0));
    gl_FragColor = sum / 13.0 * vColor;
}
)";

// A per-channel maximum over the 3×3 neighbourhood, centre included, starting from 0. Each channel
// is taken on its own, so the result can combine channels from different texels.
const char kDilationFragment[] = KS_FILTER_HEAD KS_NEIGHBOUR R"(
void main()
{
    mediump vec4 c = vec4(0.0);
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            c = max(c, Neighbour(float(i), float(j)));
    gl_FragColor = c * vColor;
}
)";

// A per-channel minimum over the same 3×3 neighbourhood, starting from 1, so the result never goes
// above 1.
const char kErosionFragment[] = KS_FILTER_HEAD KS_NEIGHBOUR R"(
void main()
{
    mediump vec4 c = vec4(1.0);
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            c = min(c, Neighbour(float(i), float(j)));
    gl_FragColor = c * vColor;
}
)";

// The 5-tap Gaussian: centre weight and two taps each side (offsets in texels).
#define KS_GAUSS                                                                           \
    "lowp vec4 Tap(vec2 offset)\n"                                                         \
    "{\n"                                                                                  \
    "    return texture2D(Texture1, vTex1 + offset / vec2(ScreenW, ScreenH));\n"           \
    "}\n"                                                                                  \
    "mediump vec4 Sides(vec2 axis, float inner, float outer)\n"                               \
    "{\n"                                                                                  \
    "    return (Tap(axis * 1.3846153846) + Tap(-axis * 1.3846153846)) * inner\n"           \
    "         + (Tap(axis * 3.2307692308) + Tap(-axis * 3.2307692308)) * outer;\n"           \
    "}\n"                                                                                  \
    "mediump vec4 Gauss(int type)\n"                                                       \
    "{\n"                                                                                  \
    "    mediump vec4 centre = Tap(vec2(0.0)) * 0.2270270270;\n"                           \
    "    if (type == 1)\n"                                                                 \
    "        return centre + Sides(vec2(0.0, 1.0), 0.3162162162, 0.0702702703);\n"         \
    "    if (type == 2)\n"                                                                 \
    "        return centre + Sides(vec2(1.0, 0.0), 0.3162162162, 0.0702702703);\n"         \
    "    if (type == 3)\n"                                                                 \
    "        return centre + Sides(vec2(1.0, 0.0), 0.1581081, 0.0351351)\n"                \
    "                      + Sides(vec2(0.0, 1.0), 0.1581081, 0.0351351);\n"               \
    "    if (type == 4)\n"                                                                 \
    "        return centre + Sides(vec2(1.0, 0.0), 0.3162162162, 0.0702702703)\n"          \
    "                      + Sides(vec2(0.0, 1.0), 0.3162162162, 0.0702702703);\n"         \
    "    return Tap(vec2(0.0));\n"                                                         \
    "}\n"

// "Type1" chooses the pass: 1 is vertical, 2 horizontal, 3 both axes at half weights, and 4 both
// axes at full weights. Any other value returns the centre texel unfiltered. For types 1 and 2 the
// weights sum to 0.2270270270 + 2 × (0.3162162162 + 0.0702702703) = 1.0. Tap offsets are fractions
// of a pixel of the ScreenW × ScreenH target.
const char kGaussblurFragment[] = KS_FILTER_HEAD KS_GAUSS R"(
void main()
{
    gl_FragColor = Gauss(Type1) * vColor;
}
)";

// Where the mask's alpha is exactly 0 the texel passes unblurred. Any other alpha, however small,
// gets the full two-axis blur of type 3, whatever "Type1" holds; the mask switches the blur on or
// off and does not blend it.
const char kGaussblurmaskFragment[] = KS_FILTER_HEAD KS_GAUSS R"(
void main()
{
    if (texture2D(Texture2, vTex2).a == 0.0)
        gl_FragColor = texture2D(Texture1, vTex1) * vColor;
    else
        gl_FragColor = Gauss(3) * vColor;
}
)";

// The mosaic cell in texture coordinates and the cell holding the coordinate.
#define KS_CELL                                                   \
    "highp vec2 Cell()\n"                                         \
    "{\n"                                                         \
    "    return vec2(FType1 / ScreenW, FType1 / ScreenH);\n"      \
    "}\n"                                                         \
    "highp vec2 CellOrigin(vec2 at)\n"                            \
    "{\n"                                                         \
    "    return floor(at / Cell()) * Cell();\n"                   \
    "}\n"

// Every fragment in a cell samples the cell's origin corner, so the whole cell takes one colour.
// With FType1 = 8 and ScreenW = 800 the cell is 0.01 wide, and vTex1.x = 0.237 samples 0.23. A
// cell whose r + g + b is below 0.01 gets that sum as its alpha, which makes near-black cells
// almost transparent.
const char kMosaicFragment[] = KS_FILTER_HEAD KS_CELL R"(
void main()
{
    lowp vec4 c = texture2D(Texture1, CellOrigin(vTex1)) * vColor;
    lowp float sum = c.r + c.g + c.b;
    if (sum < 0.01)
        c.a = sum;
    gl_FragColor = c;
}
)";

// len2 = FType1² × ScreenH / ScreenW / 4, and len1 is the squared distance in pixels from the cell
// centre. On 800×600 with FType1 = 8, len2 = 12. Type 1 is a plain mosaic. Type 2 draws a dot in
// the centre colour, with alpha falling to 0 at √12 ≈ 3.5 pixels. Type 3 shows the centre colour
// outside that radius and the original texel inside it. Any other type passes the texel through.
const char kMosaicAddFragment[] = KS_FILTER_HEAD KS_CELL R"(
void main()
{
    highp vec2 cell = Cell();
    highp vec2 centre = CellOrigin(vTex1) + cell * 0.5;
    highp vec2 d = (vTex1 - centre) * vec2(ScreenW, ScreenH);
    highp float len1 = dot(d, d);
    highp float len2 = cell.x * ScreenH * ScreenW * cell.x / 4.0;
    lowp vec4 c;
    if (Type1 == 1) {
        c = texture2D(Texture1, CellOrigin(vTex1));
    } else if (Type1 == 2) {
        c = texture2D(Texture1, centre);
        c.a = len2 < len1 ? 0.0 : c.a * (len2 - len1) / len2;
    } else if (Type1 == 3) {
        c = len2 < len1 ? texture2D(Texture1, centre) : texture2D(Texture1, vTex1);
    } else {
        c = texture2D(Texture1, vTex1);
    }
    gl_FragColor = c * vColor;
}
)";

// Shifting by half a cell puts the sampled origin at the centre of the fragment's cell; b is that
// texel's r + g + b (0 to 3). Above the threshold "FType2", k shrinks as b grows. For example,
// FType2 = 1.5 and b = 2.7 give k = 0.2: the "Texture2" sprite spans local 0.1 to 0.9, is
// resampled to cover 0 to 1, and is added at 0.8 × g.rgb × g.a. When b = 3, k = 0 and the sprite
// fills the whole cell at full strength.
const char kBokehFragment[] = KS_FILTER_HEAD KS_CELL R"(
void main()
{
    highp vec2 cell = Cell();
    highp vec2 p = vTex1 + cell * 0.5;
    highp vec2 origin = CellOrigin(p);
    lowp vec4 s = texture2D(Texture1, origin);
    mediump float b = s.r + s.g + s.b;
    lowp vec4 c = texture2D(Texture1, vTex1) * vColor;
    if (b > FType2) {
        mediump float k = min(1.0, (3.0 - b) / (3.0 - FType2));
        highp vec2 local = (p - origin) / cell;
        if (local.x > k * 0.5 && local.x < 1.0 - k * 0.5 && local.y > k * 0.5 && local.y < 1.0 - k * 0.5) {
            lowp vec4 g = texture2D(Texture2, (local - k * 0.5) / (1.0 - k));
            c.rgb += g.rgb * g.a * (1.0 - k);
        }
    }
    gl_FragColor = c;
}
)";

const char kRadialBlurFragment[] = KS_FILTER_HEAD R"(
void main()
{
    highp vec2 halfTexel = vec2(0.5 / ScreenW, 0.5 / ScreenH);
    mediump vec4 sum = vec4(0.0);
    for (int i = 0; i < 12; ++i) {
        highp float scale = 1.0 - 0.3 * float(i) / 11.0;
        sum += texture2D(Texture1, (vTex1 + halfTexel - vec2(0.5)) * scale + vec2(0.5));
    }
    gl_FragColor = sum / 12.0 * 1.6;
}
)";

// Seven taps along the diagonal, since adding a float to a vec2 offsets x and y alike. Offsets are
// in texture units, not pixels. Colour becomes the mean of the channels, and dividing the
// seven-tap sum by 5.5 instead of 7 brightens colour and alpha by about 1.27.
const char kDreamVisionFragment[] = KS_FRAGMENT_HEAD R"(
void main()
{
    mediump vec4 sum = texture2D(Texture1, vTex1);
    sum += texture2D(Texture1, vTex1 + 0.001) + texture2D(Texture1, vTex1 - 0.001);
    sum += texture2D(Texture1, vTex1 + 0.003) + texture2D(Texture1, vTex1 - 0.003);
    sum += texture2D(Texture1, vTex1 + 0.005) + texture2D(Texture1, vTex1 - 0.005);
    sum.rgb = vec3((sum.r + sum.g + sum.b) / 3.0);
    gl_FragColor = sum / 5.5;
}
)";

// VectorData1.xy is the centre and "FType1" the ring's radius, both in texture units, so on a
// non-square screen the ring is stretched. Within ±0.03 of the ring, coordinates move along the
// radial direction by diff × k, where k = 1 - |10·diff|^0.8. On the ring itself the shift is 0; at
// diff = 0.03, k ≈ 0.62 and the shift is about 0.019 outward.
const char kShockwaveFragment[] = KS_FILTER_HEAD R"(
uniform highp vec4 VectorData1;
void main()
{
    highp vec2 coord = vTex1;
    highp float d = distance(coord, VectorData1.xy);
    if (d >= FType1 - 0.03 && d <= FType1 + 0.03) {
        highp float diff = d - FType1;
        highp float k = 1.0 - pow(abs(diff * 10.0), 0.8);
        coord += normalize(coord - VectorData1.xy) * diff * k;
    }
    gl_FragColor = texture2D(Texture1, coord);
}
)";

// Glyph textures hold coverage in red and outline coverage in green.
const char kDefaultTextFragment[] = R"(
varying lowp vec4 vText;
varying lowp vec4 vOutline;
varying mediump vec2 vTex1;
uniform lowp sampler2D Texture1;
void main()
{
    lowp vec4 c = texture2D(Texture1, vTex1);
    lowp float a = clamp(c.r * vText.a, 0.0, 1.0);
    mediump float k = clamp(vText.a, 1.0, 5.0);
    lowp float outline = clamp(c.g * vOutline.a, 0.0, 1.0);
    lowp vec3 rgb = vText.rgb * c.r + vOutline.rgb * (1.0 - c.r);
    if (vOutline.a == 0.0)
        rgb = vText.rgb;
    else if (c.r == 0.0)
        rgb = vOutline.rgb;
    gl_FragColor = vec4(rgb, max(a * k, outline));
}
)";

}  // namespace

// The initializer must list exactly kBuiltInProgramCount entries: a missing entry would leave null
// pointers in the last slots, and an extra one fails to compile. Each pairing must let the
// fragment stage read only varyings its vertex stage writes. That is why "VertexPT" uses the
// position-texture stage, "lines" and "points" use the vertex-colour stage, and "DefaultText" uses
// the text stage.
const KSS_BuiltInProgram kBuiltInPrograms[kBuiltInProgramCount] = {
    {"DefaultUI", kStandardVertex, kDefaultUIFragment},
    {"VertexPT", kPositionTextureVertex, kVertexPTFragment},
    {"NoTexture", kStandardVertex, kColourFragment},
    {"Interpolate", kStandardVertex, kInterpolateFragment},
    {"MaskAlphaUI", kStandardVertex, kMaskAlphaUIFragment},
    {"MaskOverlayUI", kStandardVertex, kMaskOverlayUIFragment},
    {"GrayUI", kStandardVertex, kGrayUIFragment},
    {"Live2D", kStandardVertex, kLive2DFragment},
    {"Live2DGray", kStandardVertex, kLive2DGrayFragment},
    {"Live2DInterpolate", kStandardVertex, kLive2DInterpolateFragment},
    {"Live2DADD", kStandardVertex, kLive2DAddFragment},
    {"Blur", kStandardVertex, kBlurFragment},
    {"Dilation", kStandardVertex, kDilationFragment},
    {"Erosion", kStandardVertex, kErosionFragment},
    {"Gaussblur", kStandardVertex, kGaussblurFragment},
    {"Gaussblurmask", kStandardVertex, kGaussblurmaskFragment},
    {"Mosaic", kStandardVertex, kMosaicFragment},
    {"MosaicAdd", kStandardVertex, kMosaicAddFragment},
    {"bokeh", kStandardVertex, kBokehFragment},
    {"radialblur", kStandardVertex, kRadialBlurFragment},
    {"dreamvision", kStandardVertex, kDreamVisionFragment},
    {"shockwave", kStandardVertex, kShockwaveFragment},
    {"lines", kVertexColourVertex, kColourFragment},
    {"points", kPointsVertex, kColourFragment},
    {"DefaultText", kTextVertex, kDefaultTextFragment},
};

}  // namespace ks::renderer
