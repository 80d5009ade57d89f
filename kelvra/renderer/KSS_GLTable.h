// The GL, WGL and device-context entry points the renderer calls, as one table of function
// pointers: the real functions unless a test has put counting or failing ones in their place.
#pragma once
#include <windows.h>

#include <GL/glew.h>

#include <cstdint>

namespace ks::renderer {

// SwapBuffers, with the picture first copied into the window when the device context belongs to
// a stand-in (KS_WinGL).
BOOL PresentBuffers(HDC dc);

// X(result, member, real entry point, (parameters), (arguments)). Members drop the "gl"
// prefix (GLEW defines the gl names of newer entry points as macros). The renderer calls only
// what is listed here; a new GL call gets its line here first.
#define KS_GL_TABLE(X)                                                                            \
    X(HDC, GetDC, ::GetDC, (HWND window), (window))                                               \
    X(HDC, GetWindowDC, ::GetWindowDC, (HWND window), (window))                                   \
    X(int, ReleaseDC, ::ReleaseDC, (HWND window, HDC dc), (window, dc))                           \
    X(int, ChoosePixelFormat, ::ChoosePixelFormat,                                                \
      (HDC dc, const PIXELFORMATDESCRIPTOR* pfd),                                                 \
      (dc, pfd))                                                                                  \
    X(int, GetPixelFormat, ::GetPixelFormat, (HDC dc), (dc))                                      \
    X(BOOL, SetPixelFormat, ::SetPixelFormat,                                                     \
      (HDC dc, int format, const PIXELFORMATDESCRIPTOR* pfd),                                     \
      (dc, format, pfd))                                                                          \
    X(HGLRC, wglCreateContext, ::wglCreateContext, (HDC dc), (dc))                                \
    X(BOOL, wglDeleteContext, ::wglDeleteContext, (HGLRC rc), (rc))                               \
    X(BOOL, wglMakeCurrent, ::wglMakeCurrent, (HDC dc, HGLRC rc), (dc, rc))                       \
    X(BOOL, wglShareLists, ::wglShareLists, (HGLRC main, HGLRC other), (main, other))             \
    X(HGLRC, wglGetCurrentContext, ::wglGetCurrentContext, (), ())                                \
    X(GLenum, glewInit, ::glewInit, (), ())                                                       \
    X(GLenum, GetError, ::glGetError, (), ())                                                     \
    X(void, PixelStorei, ::glPixelStorei, (GLenum name, GLint value), (name, value))              \
    X(void, GenTextures, ::glGenTextures, (GLsizei count, GLuint* names), (count, names))         \
    X(void, DeleteTextures, ::glDeleteTextures,                                                   \
      (GLsizei count, const GLuint* names),                                                       \
      (count, names))                                                                             \
    X(void, BindTexture, ::glBindTexture, (GLenum target, GLuint name), (target, name))           \
    X(void, TexParameteri, ::glTexParameteri,                                                     \
      (GLenum target, GLenum name, GLint value),                                                  \
      (target, name, value))                                                                      \
    X(void, TexImage2D, ::glTexImage2D,                                                           \
      (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,           \
       GLint border, GLenum format, GLenum type, const void* pixels),                             \
      (target, level, internalFormat, width, height, border, format, type, pixels))               \
    X(void, TexSubImage2D, ::glTexSubImage2D,                                                     \
      (GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,               \
       GLenum format, GLenum type, const void* pixels),                                           \
      (target, level, x, y, width, height, format, type, pixels))                                 \
    X(void, GenFramebuffers, glGenFramebuffers, (GLsizei count, GLuint* names), (count, names))   \
    X(void, DeleteFramebuffers, glDeleteFramebuffers,                                             \
      (GLsizei count, const GLuint* names),                                                       \
      (count, names))                                                                             \
    X(void, BindFramebuffer, glBindFramebuffer, (GLenum target, GLuint name), (target, name))     \
    X(void, FramebufferTexture2D, glFramebufferTexture2D,                                         \
      (GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture, GLint level),      \
      (target, attachment, textureTarget, texture, level))                                        \
    X(GLenum, CheckFramebufferStatus, glCheckFramebufferStatus, (GLenum target), (target))        \
    X(void, GenRenderbuffers, glGenRenderbuffers,                                                 \
      (GLsizei count, GLuint* names),                                                             \
      (count, names))                                                                             \
    X(void, DeleteRenderbuffers, glDeleteRenderbuffers,                                           \
      (GLsizei count, const GLuint* names),                                                       \
      (count, names))                                                                             \
    X(void, BindRenderbuffer, glBindRenderbuffer, (GLenum target, GLuint name), (target, name))   \
    X(void, RenderbufferStorage, glRenderbufferStorage,                                           \
      (GLenum target, GLenum format, GLsizei width, GLsizei height),                              \
      (target, format, width, height))                                                            \
    X(void, FramebufferRenderbuffer, glFramebufferRenderbuffer,                                   \
      (GLenum target, GLenum attachment, GLenum renderbufferTarget, GLuint renderbuffer),         \
      (target, attachment, renderbufferTarget, renderbuffer))                \
    X(BOOL, SwapBuffers, PresentBuffers, (HDC dc), (dc))                                          \
    X(void, Enable, ::glEnable, (GLenum cap), (cap))                                              \
    X(void, Disable, ::glDisable, (GLenum cap), (cap))                                            \
    X(void, BlendFunc, ::glBlendFunc, (GLenum src, GLenum dst), (src, dst))                       \
    X(void, DepthFunc, ::glDepthFunc, (GLenum func), (func))                                      \
    X(void, DepthMask, ::glDepthMask, (GLboolean on), (on))                                       \
    X(void, ColorMask, ::glColorMask,                                                             \
      (GLboolean r, GLboolean g, GLboolean b, GLboolean a),                                       \
      (r, g, b, a))                                                                               \
    X(void, ClearColor, ::glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a)) \
    X(void, Clear, ::glClear, (GLbitfield mask), (mask))                                          \
    X(void, FrontFace, ::glFrontFace, (GLenum mode), (mode))                                      \
    X(void, CullFace, ::glCullFace, (GLenum mode), (mode))                                        \
    X(void, Viewport, ::glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))       \
    X(void, ActiveTexture, glActiveTexture, (GLenum unit), (unit))                                \
    X(void, DrawArrays, ::glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count)) \
    X(void, DrawElements, ::glDrawElements,                                                       \
      (GLenum mode, GLsizei count, GLenum type, const void* indices),                             \
      (mode, count, type, indices))                                                               \
    X(void, GenBuffers, glGenBuffers, (GLsizei count, GLuint* names), (count, names))             \
    X(void, DeleteBuffers, glDeleteBuffers, (GLsizei count, const GLuint* names), (count, names)) \
    X(void, BindBuffer, glBindBuffer, (GLenum target, GLuint name), (target, name))               \
    X(void, BufferData, glBufferData,                                                             \
      (GLenum target, GLsizeiptr size, const void* data, GLenum usage),                           \
      (target, size, data, usage))                                                                \
    X(void, EnableVertexAttribArray, glEnableVertexAttribArray, (GLuint index), (index))          \
    X(void, DisableVertexAttribArray, glDisableVertexAttribArray, (GLuint index), (index))        \
    X(void, VertexAttribPointer, glVertexAttribPointer,                                           \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,               \
       const void* pointer),                                                                      \
      (index, size, type, normalized, stride, pointer))                                           \
    X(GLuint, CreateShader, glCreateShader, (GLenum kind), (kind))                                \
    X(void, ShaderSource, glShaderSource,                                                         \
      (GLuint shader, GLsizei count, const GLchar* const* sources, const GLint* lengths),          \
      (shader, count, sources, lengths))                                                          \
    X(void, CompileShader, glCompileShader, (GLuint shader), (shader))                            \
    X(void, GetShaderiv, glGetShaderiv, (GLuint shader, GLenum name, GLint* value),               \
      (shader, name, value))                                                                      \
    X(void, GetShaderInfoLog, glGetShaderInfoLog,                                                 \
      (GLuint shader, GLsizei size, GLsizei* length, GLchar* text),                               \
      (shader, size, length, text))                                                               \
    X(void, DeleteShader, glDeleteShader, (GLuint shader), (shader))                              \
    X(GLuint, CreateProgram, glCreateProgram, (), ())                                             \
    X(void, AttachShader, glAttachShader, (GLuint program, GLuint shader), (program, shader))     \
    X(void, LinkProgram, glLinkProgram, (GLuint program), (program))                              \
    X(void, GetProgramiv, glGetProgramiv, (GLuint program, GLenum name, GLint* value),            \
      (program, name, value))                                                                     \
    X(void, GetProgramInfoLog, glGetProgramInfoLog,                                               \
      (GLuint program, GLsizei size, GLsizei* length, GLchar* text),                              \
      (program, size, length, text))                                                              \
    X(void, DeleteProgram, glDeleteProgram, (GLuint program), (program))                          \
    X(void, UseProgram, glUseProgram, (GLuint program), (program))                                \
    X(GLint, GetAttribLocation, glGetAttribLocation, (GLuint program, const GLchar* name),        \
      (program, name))                                                                            \
    X(GLint, GetUniformLocation, glGetUniformLocation, (GLuint program, const GLchar* name),      \
      (program, name))                                                                            \
    X(void, Uniform1i, glUniform1i, (GLint location, GLint value), (location, value))             \
    X(void, Uniform1iv, glUniform1iv, (GLint location, GLsizei count, const GLint* values),       \
      (location, count, values))                                                                  \
    X(void, Uniform1f, glUniform1f, (GLint location, GLfloat value), (location, value))           \
    X(void, Uniform1fv, glUniform1fv, (GLint location, GLsizei count, const GLfloat* values),     \
      (location, count, values))                                                                  \
    X(void, Uniform4f, glUniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w), \
      (location, x, y, z, w))                                                                     \
    X(void, Uniform4fv, glUniform4fv, (GLint location, GLsizei count, const GLfloat* values),     \
      (location, count, values))                                                                  \
    X(void, UniformMatrix4fv, glUniformMatrix4fv,                                                 \
      (GLint location, GLsizei count, GLboolean transpose, const GLfloat* values),                \
      (location, count, transpose, values))

// Members are generated from the same list, and in the same order, as the forwarders and the real
// table. So the positional initializer in kRealTable always lines up, and one new X line adds a
// member, a forwarder and a table entry together. GL() starts as a copy of RealGL(). A test that
// replaces a member changes every later renderer call, and it can put the original back from
// RealGL().
struct KSS_GLTable {
// Each line becomes a pointer whose signature is the parameters list. For example, X(void, Clear,
// ::glClear, (GLbitfield mask), (mask)) becomes "void(*Clear)(GLbitfield mask);". The arguments
// list is used only by the forwarders, so it must name the same parameters in the same order.
#define KS_GL_TABLE_MEMBER(result, member, real, parameters, arguments) result(*member) parameters;
    // Entries whose real column has no "::" are GLEW names, and their forwarders read GLEW's
    // pointer at each call. Those members are only usable once glewInit has succeeded with a
    // context current, whereas the Win32, WGL and core entries prefixed with "::" can be called at
    // any time.
    KS_GL_TABLE(KS_GL_TABLE_MEMBER)
#undef KS_GL_TABLE_MEMBER
};

// The table every renderer call goes through (window thread only).
KSS_GLTable& GL();
// The real entry points, as GL() holds them at start.
const KSS_GLTable& RealGL();
// How many calls have reached the real entry points so far (window thread only): a frame that
// finds it moved since its window's last frame knows that something else drew or uploaded.
uint64_t RealGLCalls();

}  // namespace ks::renderer
