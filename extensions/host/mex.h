/*
 * Declares the C interface through which a binding creates and reads arrays, obtains memory,
 * reports errors and calls host functions by name. The host enters a binding at mexFunction, which
 * reads prhs and puts its results in plhs. Creation and memory functions can return null, so their
 * results need a check before use. Errors travel as C++ exceptions to the code running the call,
 * which then releases the temporaries and blocks still held by it.
 */
#ifndef MARLIN_HOST_MEX_H
#define MARLIN_HOST_MEX_H
/* Host array interface of our stand-in host. Bindings include "mex.h" and use
   only these names, so the same source also builds against a real host. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque to bindings: the record is defined in host_internal.h, so they hold pointers and go
   through the functions below. */
typedef struct mxArray_tag mxArray;

/* Extents and indices are 32-bit in this host. */
typedef int mwSize;
/* Signed and 32 bits wide, while element counts are size_t; a count has to be range-checked before
   it is narrowed to an extent, as own_arrays::create does. */
typedef int mwIndex;
typedef unsigned char mxLogical;
typedef uint16_t mxChar;

/* The numbers matter: host_functions.cpp casts between these values and class_id directly, so both
   enumerations must stay in step. */
typedef enum {
  mxUNKNOWN_CLASS = 0,
  mxCELL_CLASS = 1,
  mxSTRUCT_CLASS = 2,
  mxLOGICAL_CLASS = 3,
  mxCHAR_CLASS = 4,
  mxVOID_CLASS = 5,
  mxDOUBLE_CLASS = 6,
  mxSINGLE_CLASS = 7,
  mxINT8_CLASS = 8,
  mxUINT8_CLASS = 9,
  mxINT16_CLASS = 10,
  mxUINT16_CLASS = 11,
  mxINT32_CLASS = 12,
  mxUINT32_CLASS = 13,
  mxINT64_CLASS = 14,
  mxUINT64_CLASS = 15,
  mxFUNCTION_CLASS = 16
} mxClassID;

typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;

/* Entry point every module exports. */
void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

/* Creation: zero-filled, null on failure. Only real data exist here. */
mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classid,
                              mxComplexity flag);
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity flag);
mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag);
mxArray* mxCreateDoubleScalar(double value);
mxArray* mxCreateLogicalArray(mwSize ndim, const mwSize* dims);
mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n);
/* Text has its own creation function; host_sort turns to it when mxCreateNumericArray gives null
   for the char class. */
mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims);
mxArray* mxCreateString(const char* text);
mxArray* mxCreateCellArray(mwSize ndim, const mwSize* dims);
mxArray* mxCreateCellMatrix(mwSize m, mwSize n);
/* Values are kept element by element: with 3 fields, field 1 of element 2 is item 2 * 3 + 1 = 7,
   counting from 0. */
mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields, const char** fieldnames);
mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** fieldnames);
void mxDestroyArray(mxArray* array);

/* Inspection and access. */
mxClassID mxGetClassID(const mxArray* array);
mwSize mxGetNumberOfDimensions(const mxArray* array);
const mwSize* mxGetDimensions(const mxArray* array);
size_t mxGetNumberOfElements(const mxArray* array);
size_t mxGetM(const mxArray* array);
/* For more than two dimensions this is the product of all extents after the first: a 2x3x4 array
   has M 2 and N 12. */
size_t mxGetN(const mxArray* array);
/* Bytes per element; host_sort multiplies by it to turn element positions into byte offsets. */
size_t mxGetElementSize(const mxArray* array);
void* mxGetData(const mxArray* array);
double* mxGetPr(const mxArray* array);
mxLogical* mxGetLogicals(const mxArray* array);
mxChar* mxGetChars(const mxArray* array);
double mxGetScalar(const mxArray* array);
mxArray* mxGetCell(const mxArray* array, mwIndex index);
void mxSetCell(mxArray* array, mwIndex index, mxArray* value);
int mxGetNumberOfFields(const mxArray* array);
const char* mxGetFieldNameByNumber(const mxArray* array, int number);
int mxGetFieldNumber(const mxArray* array, const char* name);
mxArray* mxGetField(const mxArray* array, mwIndex index, const char* name);
mxArray* mxGetFieldByNumber(const mxArray* array, mwIndex index, int number);
void mxSetField(mxArray* array, mwIndex index, const char* name, mxArray* value);
void mxSetFieldByNumber(mxArray* array, mwIndex index, int number, mxArray* value);
/* buflen includes the terminating null, so a text of 5 characters needs 6. The result is 0 on
   success and nonzero on failure. */
int mxGetString(const mxArray* array, char* buffer, mwSize buflen);

/* Tests. */
int mxIsDouble(const mxArray* array);
int mxIsSingle(const mxArray* array);
int mxIsLogical(const mxArray* array);
/* Logical and char arrays do not count as numeric, so they need their own tests. */
int mxIsNumeric(const mxArray* array);
int mxIsCell(const mxArray* array);
int mxIsChar(const mxArray* array);
int mxIsStruct(const mxArray* array);
int mxIsInt8(const mxArray* array);
int mxIsUint8(const mxArray* array);
int mxIsInt16(const mxArray* array);
int mxIsUint16(const mxArray* array);
int mxIsInt32(const mxArray* array);
int mxIsUint32(const mxArray* array);
int mxIsEmpty(const mxArray* array);
int mxIsComplex(const mxArray* array);
int mxIsSparse(const mxArray* array);
int mxIsInf(double value);
int mxIsNaN(double value);
int mxIsFinite(double value);
double mxGetInf(void);
double mxGetNaN(void);
double mxGetEps(void);

/* Host memory: zero-filled, null on failure; released with the call. */
void* mxCalloc(size_t n, size_t size);
/* Zero-filled here because it goes through mxCalloc, but the standard malloc contract promises no
   such thing; portable bindings should fill the block themselves. */
void* mxMalloc(size_t size);
void mxFree(void* block);

/* Reporting. mexErrMsgTxt does not return. */
void mexErrMsgTxt(const char* message);
/* Does not interrupt the call: the text is added to a list that the host side can read through
   warnings(). */
void mexWarnMsgTxt(const char* message);
int mexPrintf(const char* format, ...);

/* Runs a host function by name; its outputs belong to the caller. */
int mexCallMATLAB(int nlhs, mxArray* plhs[], int nrhs, mxArray* prhs[], const char* name);

#ifdef __cplusplus
}
#endif

/* 32-bit forms: in this host they are the ordinary functions. */
#define mxCreateNumericArray_700 mxCreateNumericArray
/* Plain textual aliases, so sources written with the suffixed names link to the same functions and
   get the same 32-bit extents. */
#define mxCreateCharArray_700 mxCreateCharArray
#define mxCreateCellArray_700 mxCreateCellArray
#define mxCreateCellMatrix_700 mxCreateCellMatrix
#define mxCreateLogicalArray_700 mxCreateLogicalArray
#define mxCreateStructArray_700 mxCreateStructArray
#define mxGetNumberOfDimensions_700 mxGetNumberOfDimensions
#define mxGetDimensions_700 mxGetDimensions
#define mxGetCell_700 mxGetCell
#define mxSetCell_700 mxSetCell
#define mxGetField_700 mxGetField
#define mxGetFieldByNumber_700 mxGetFieldByNumber
#define mxSetField_700 mxSetField
#define mxSetFieldByNumber_700 mxSetFieldByNumber
#define mxGetString_700 mxGetString

#endif
