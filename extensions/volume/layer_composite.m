% LAYER_COMPOSITE  RGB image of layers blended over a background colour.
%
%   rgb = layer_composite(scene)
%
% Input
%   scene  struct (only its first element is read) with the fields
%            Width       double scalar, W = fix(Width)
%            Height      double scalar, H = fix(Height)
%                        (each within 0 and 2^31 - 1 once truncated)
%            Background  uint8 with 3 elements: red, green, blue
%            Layer       struct array (possibly empty) with the fields
%              Pixel     uint8, at most 3-D, with H*W elements (grey, used
%                        for all three channels) or 3*H*W (an H x W x 3 image)
%              Alpha     double, at most 2-D, with 1 element (one opacity for
%                        the layer) or H*W (one per pixel)
%
% Output
%   rgb  uint8 H x W x 3. Each channel starts at the background value; for
%        each layer in order, with a = single(alpha) and b = 1 - a,
%        acc = b * acc + a * pixel in single precision. The byte stored is
%        acc + 0.5 truncated toward zero, its low 8 bits: no clamping, so
%        opacities outside [0, 1] wrap around.
%
% Errors
%   "Bad number of input/output arguments."   not 1 input, or more than 1 output
%   "Input must be of type struct."           "Required field missing."
%   ".Layer field must be of type struct."    ".Layer field must have subfields .Pixel and .Alpha."
%   "Invalid .Background field."              "Invalid .Background field datatype."
%   "Invalid .Height field."                  "Invalid .Height field datatype."
%   "Invalid .Width field."                   "Invalid .Width field datatype."
%   "Invalid .Pixel/.Alpha field types/dims." "Invalid .Pixel/.Alpha field sizes."
%   "Error creating output mxArray.", "Error getting data pointer to
%   output mxArray.", "Error allocating temp buffer."  the host is out of memory
%
% Example
%   s = struct('Width', 64, 'Height', 48, 'Background', uint8([0 0 0]), ...
%              'Layer', struct('Pixel', uint8(255 * rand(48, 64, 3)), 'Alpha', 0.5));
%   rgb = layer_composite(s);
