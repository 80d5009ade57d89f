// The GL, WGL and device-context entry points the renderer calls, as one table of function
// pointers: the real functions unless a test has put counting or failing ones in their place.
#pragma once
#include <windows.h>

#include <GL/glew.h>

namespace ks::renderer {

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
      (target, attachment, renderbufferTarget, renderbuffer))

struct KSS_GLTable {
#define KS_GL_TABLE_MEMBER(result, member, real, parameters, arguments) result(*member) parameters;
    KS_GL_TABLE(KS_GL_TABLE_MEMBER)
#undef KS_GL_TABLE_MEMBER
};

// The table every renderer call goes through (window thread only).
KSS_GLTable& GL();
// The real entry points, as GL() holds them at start.
const KSS_GLTable& RealGL();

}  // namespace ks::renderer
