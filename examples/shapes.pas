unit Shapes;
{ Drawable shapes as an object hierarchy: every shape knows its
  position and how to draw, move and hide itself. }
{#M}
{ Shapes are drawn in the color of their Color field. }
{#M}

interface

uses Geometry;

const
  DefaultColor = 7;  { Light grey on the standard palette }

type
  PShape = ^TShape;
    { A pointer to any shape }
  TShape = object
    { The ancestor of every shape. }
    Origin: TPoint;  { Where the shape is anchored }
    Color: Byte;     { Its color, #DefaultColor# unless set }
    constructor Init(X, Y: TCoord);
      { Places the shape at (X, Y) in the default color }
    destructor Done; virtual;
    procedure Draw; virtual;
      { Draws the shape; the ancestor draws nothing }
    procedure MoveTo(X, Y: TCoord);
      { Hides the shape, moves it and draws it again }
      {#X Draw Hide}
    procedure Hide; virtual;
  private
    Visible: Boolean;  { True while the shape is on the screen }
  end;

  TCircle = object(TShape)
    { A circle around its origin. }
    Radius: Integer;
    constructor Init(X, Y: TCoord; ARadius: Integer);
    procedure Draw; virtual;
    function Area: Real;  { The area in square pixels }
  end;

  TBox = object(TShape)
    { A rectangle whose origin is its top left corner. }
    Width, Height: Integer;
    procedure Draw; virtual;
    {#T BoxRules A box with a negative width or height is drawn as empty.}
{#Z+}
    procedure Recalculate;
{#Z-}
  end;

  TRoundBox = object(TBox)
    { A box with rounded corners. }
    CornerRadius: Integer;
    procedure Draw; virtual;
  end;

function NewCircle(X, Y, R: Integer): PShape;
  { A circle on the heap, ready to be drawn }
procedure Beep; inline($B0/$07/$CD/$29);
  { Rings the bell at an edge of #Geometry.ClipRect# (see #TShape.MoveTo#) }

implementation

end.
