<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation>Document type</translation>
    </message>
    <message>
        <source>File size</source>
        <translation>File size</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation>File creation</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation>File modification</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation>Image size</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation>Maker</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation>Exposure Time</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation>F Number</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation>ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>Flash</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation>Focal Length</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>Animation</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation>AI Retouch</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation>Lowlight Recovery</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation>Noise Reduction</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation>Haze Removal</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation>Enhancement</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation>Color Adjustment</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation>Noise Reduction</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>Exposure</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation>Highlights</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>Shadows</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation>Vibrance</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation>Tint</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>Red</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation>Opacity</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Vignetting</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation>Luminance</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation>Chrominance</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation>Batch Noise Reduction</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation>Classical Noise Reduction</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation>AI Noise Reduction</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation>Luminance</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation>Chrominance</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation>Processing...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation>Batch Noise Reduction</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation>Process finished. %1 successed, %2 failed.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation>The AI noise reduction model is not available.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation>AI Cartoonization</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation>Classic</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation>Note: Portrait mode is only suitable for busts or selfies.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>Free</source>
        <translation>Free</translation>
    </message>
    <message>
        <source>Square</source>
        <translation>Square</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation>Selection</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation>Ratio</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation>Classic</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation>Black and White Film</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Lomo</source>
        <translation>Lomo</translation>
    </message>
    <message>
        <source>Vivid</source>
        <translation>Vivid</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation>Soft Light</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation>Dark Light</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation>Super Nature</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation>Chill</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation>Psychedelic</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Old Photo</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation>Frosted Glass</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation>Painterly</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation>Color Superimpose</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation>Super B/W</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation>Pencil Sketch</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation>Comic B/W</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation>This filter could not be applied to this image.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation>Output:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation>Compression:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation>LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation>Quality:</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation>The selected folder does not exist.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation>The folder you selected does not have write permissions.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation>%1 already exists. Do you want to replace it?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation>Face Clean</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Skin Soften</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Skin Whiten</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation>Shine Removal</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation>Eye Circles Removal</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation>Blemish Removal</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation>Failed to recognize face, It is either obscured or too small.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation>The model for this tool is not available.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation>Face Mosaic</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation>Double click face rectangle to switch face.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation>Mask Mode</translation>
    </message>
    <message>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation>Mosaic</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation>Blur</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation>Strength</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>High</source>
        <translation>High</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation>Shape</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation>Rounded Box</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation>Failed to recognize face, It is either obscured or too small.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation>The model for this tool is not available.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation>The model for this tool is not available.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation>AI Style Transfer</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation>Candy</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation>Mosaic</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation>Pointillism</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation>Neon Light</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation>Starry Night</translation>
    </message>
    <message>
        <source>Udine</source>
        <translation>Udine</translation>
    </message>
</context>
<context>
    <name>IQToolsFrame</name>
    <message>
        <source>Adjust</source>
        <translation>Adjust</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation>Face Clean</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation>Face Mosaic</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Filters</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation>AI Style Transfer</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation>Crop</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation>AI Retouch</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation>AI Cartoonization</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation>Or</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation>Drag your photos here</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation>Batch Noise Reduction</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation>Thumbnails</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation>Revert to Original</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation>View Original</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>Before / After</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation>Rotate Left</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation>Rotate Right</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation>Actual Size</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation>Fit In</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation>Online Help</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation>Product FAQ</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation>Contact Customer Service</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation>The current file cannot be opened. It is either damaged or unsupported.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Your changes will be lost if you don’t save them.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>Pix</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation>Photo(s)</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation>The language is switched successfully, please restart your application.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation>Open File</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>Select Folder</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
</context>
</TS>
