unit Widgets;
{ Screen controls built from the shapes of #Shapes#. }

interface

uses Geometry, Shapes;

type
  TButtonState = (bsNormal, bsFocused, bsPressed);
    { How a button is drawn }
  TButton = object(TBox)
    { A push button: a box with a caption. }
    Caption: string[40];
    State: TButtonState;
    constructor Init(const R: TRect; const ACaption: string);
    procedure Draw; virtual;
      { Draws the box, then the caption centred in it }
    procedure Press; virtual 100;
      { Called when the button is chosen; 100 is its dynamic method index }
  end;
  TCommandProc = function(Button: PShape): Boolean;
    { Runs the command of a button; False cancels it }

var
  DefaultButton: TButton;  { The button that Enter chooses }

{#T Keyboard Buttons are chosen with Enter or with their highlighted letter.}

procedure DrawAll(const Items: array of PShape);
  { Draws each shape of Items in turn }

implementation

end.
