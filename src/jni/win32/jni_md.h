/* The machine-dependent part of jni.h for 32-bit Windows: the JDK here ships only its Linux one.
   Natives are exported undecorated and called with the stdcall convention, as a Windows JVM
   expects; jint is 32 bits and jlong 64 bits. */
#ifndef VEXO_JNI_MD_H
#define VEXO_JNI_MD_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef int jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
