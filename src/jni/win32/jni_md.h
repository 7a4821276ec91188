/* The machine-dependent part of jni.h for Windows, 32-bit (i686) and 64-bit (x86-64): the JDK here
   ships only its Linux one. Natives are exported undecorated. On 32-bit Windows they are called
   with the stdcall convention, as a Windows JVM expects; x86-64 has one calling convention and no
   decoration. On both, jint is 32 bits and jlong 64 bits (long is 32 bits on both). */
#ifndef VEXO_JNI_MD_H
#define VEXO_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#if defined(_WIN64)
#define JNICALL
#else
#define JNICALL __stdcall
#endif

typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#ifdef __cplusplus
static_assert(sizeof(jint) == 4 && sizeof(jlong) == 8 && sizeof(jbyte) == 1, "JNI integer sizes");
#else
_Static_assert(sizeof(jint) == 4 && sizeof(jlong) == 8 && sizeof(jbyte) == 1, "JNI integer sizes");
#endif

#endif
